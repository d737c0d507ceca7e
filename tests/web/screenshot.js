// Takes the pictures in docs/ of the page in Debian's Chromium: the demo in a 1280x800 viewport,
// and on a phone (390x844 CSS pixels at a device pixel ratio of 2, with touch).
//   node screenshot.js DESKTOP.png PHONE.png
import {openDemo, startBrowser, waitForPresents} from './harness.js';

const [desktopOut, phoneOut] = process.argv.slice(2);
if (!desktopOut || !phoneOut) {
  console.error('usage: node screenshot.js DESKTOP.png PHONE.png');
  process.exit(2);
}
const shots = [
  {out: desktopOut, viewport: {width: 1280, height: 800}},
  {out: phoneOut, viewport: {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true,
                             hasTouch: true}},
];
const session = await startBrowser('chromium');
try {
  for (const {out, viewport} of shots) {
    const demo = await openDemo(session, viewport);
    await waitForPresents(demo.page, 150);
    await demo.page.screenshot({path: out});
    await demo.context.close();
  }
} finally {
  await session.close();
}

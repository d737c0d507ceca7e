// Takes the README's picture of the page: the demo in a 1280x800 viewport of Debian's Chromium.
//   node screenshot.js OUT.png
import {openDemo, startBrowser, waitForPresents} from './harness.js';

const out = process.argv[2];
if (!out) {
  console.error('usage: node screenshot.js OUT.png');
  process.exit(2);
}
const session = await startBrowser();
try {
  const demo = await openDemo(session, 1280, 800);
  await waitForPresents(demo.page, 150);
  await demo.page.screenshot({path: out});
  await demo.context.close();
} finally {
  await session.close();
}

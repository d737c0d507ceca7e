// The demo in Debian's Chromium, Firefox ESR and WebKitGTK, each in real windows on a virtual X
// server with a window manager, served from build-web/ by a plain static server: the desktop on
// monitors of each shape, the window on it, its pictures, full screen, resizes, small and touch
// screens, its keys, focus, waiting and end, and bad input and faults.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {after, before, describe, test} from 'node:test';

import {
  afterRendering, browsers, click, clickIntoPage, openDemo, pageErrors, pauseShown, readWindow, renderFrame,
  screenSize, startBrowser, testedBrowsers, title, waitFor, waitForEnd, waitForForm, waitForPresents,
  waitUntilAsleep, webFolder, xCommand,
} from './harness.js';
import {serve} from './static_server.js';

// The window-manager scenarios every screen passes: [{name, steps}], from the table the C++
// suite reads too.
const windowManagerScenarios = readFileSync(
    new URL('../window_manager/scenarios.txt', import.meta.url), 'utf8')
    .split('\n').filter((line) => line.trim() && !line.startsWith('#')).map((line) => {
      const [name, steps] = line.split(':');
      return {name: name.trim(), steps: steps.trim().split(/\s+/)};
    });

// The n-th present shows the frame for this clock (the first is drawn on a new device).
const clockOfPresent = (n) => 5000000 + 15000 * (n - 1);

// render-frame's picture for a clock, as a PNG in base64.
function referenceFrame(clock, first = false) {
  const folder = mkdtempSync(join(tmpdir(), 'demo-web-frame-'));
  try {
    const out = join(folder, 'frame.png');
    execFileSync(renderFrame, ['--clock', String(clock), ...(first ? ['--first'] : []),
                               '--out', out]);
    return readFileSync(out).toString('base64');
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

// Gives `page` window.decodePng, which decodes a PNG given in base64: its size, its pixels (RGBA)
// and a 2D context that holds it, for the checks that run in the page.
function installPngDecoder(page) {
  return page.evaluate(() => {
    window.decodePng = async (data) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return {width: image.width, height: image.height,
              data: context.getImageData(0, 0, image.width, image.height).data, context};
    };
  });
}

// Compares the picture as the screen shows it with `reference` (a PNG in base64, or the canvas
// itself when null): every device pixel inside the picture must have the colour of the
// reference's pixel under it, or of one beside it where the stretch rounds a boundary the other
// way: never a blend, never a distortion.
async function compareShown(page, reference) {
  await afterRendering(page); // the last picture presented is on the canvas
  const shot = await page.screenshot({encoding: 'base64'});
  await installPngDecoder(page);
  const result = await page.evaluate(async (png, referencePng) => {
    const decode = window.decodePng;
    const picture = document.querySelector('canvas.demo-picture');
    const screenImage = await decode(png);
    const scale = screenImage.width / innerWidth; // screenshot pixels per CSS pixel
    const r = picture.getBoundingClientRect();
    const edges = [r.left, r.top, r.right, r.bottom].map((v) => v * scale);
    const whole = edges.map(Math.round);
    // The picture's edges lie on the device's pixels (to the layout's precision).
    if (edges.some((v, i) => Math.abs(v - whole[i]) > 0.05)) {
      return {edges};
    }
    const source = referencePng ? (await decode(referencePng)).data
                                : picture.getContext('2d').getImageData(0, 0, 320, 200).data;
    const [left, top, right, bottom] = whole;
    const width = right - left, height = bottom - top;
    const shown = screenImage.context.getImageData(left, top, width, height).data;
    let blended = 0;
    // The outermost rows and columns may mix with the frame where the layout's units cannot
    // hold the device's pixel edges exactly.
    for (let y = 1; y < height - 1; y++) {
      for (let x = 1; x < width - 1; x++) {
        const at = (y * width + x) * 4;
        const sx = Math.floor((x + 0.5) * 320 / width);
        const sy = Math.floor((y + 0.5) * 200 / height);
        let match = false;
        for (let dy = -1; dy <= 1 && !match; dy++) {
          for (let dx = -1; dx <= 1 && !match; dx++) {
            const px = Math.min(319, Math.max(0, sx + dx));
            const py = Math.min(199, Math.max(0, sy + dy));
            const from = (py * 320 + px) * 4;
            match = [0, 1, 2].every((c) => Math.abs(shown[at + c] - source[from + c]) <= 2);
          }
        }
        blended += !match;
      }
    }
    return {size: [width, height], scale, blended, cell: (width / 320) * (height / 200)};
  }, shot, reference);
  return result;
}

// Whether the window lies whole inside the viewport, and the close button takes a touch over a
// square of 24 CSS pixels around its centre (what the page finds under each corner).
async function readReach(page) {
  return page.evaluate(() => {
    const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth &&
        r.bottom <= innerHeight;
    const window = document.querySelector('.demo-window').getBoundingClientRect();
    const close = document.querySelector('.demo-close');
    const c = close.getBoundingClientRect();
    const x = c.left + c.width / 2, y = c.top + c.height / 2;
    const corners = [[-11.5, -11.5], [11.5, -11.5], [-11.5, 11.5], [11.5, 11.5]];
    return {
      windowInside: inside(window),
      closeInside: inside(c),
      closeTakes: corners.map(([dx, dy]) => close.contains(document.elementFromPoint(x + dx, y + dy))),
      closeSize: c.width >= 24 && c.height >= 24 ? 'at least 24x24' : `${c.width}x${c.height}`,
    };
  });
}

// What the on-screen keys look like now.
async function readKeys(page) {
  return page.evaluate(() => {
    const bar = document.querySelector('.demo-keys');
    const style = getComputedStyle(bar);
    const picture = document.querySelector('canvas.demo-picture')?.getBoundingClientRect();
    const b = bar.getBoundingClientRect();
    const buttons = [...bar.querySelectorAll('button')].map((button) => {
      const r = button.getBoundingClientRect();
      return {name: button.getAttribute('aria-label'), text: button.innerText.replace(/\s+/g, ' '),
              width: r.width, height: r.height};
    });
    return {
      shown: style.display !== 'none' && Number(style.opacity) === 1,
      hidden: style.display === 'none' || Number(style.opacity) === 0,
      overPicture: !!picture && b.top < picture.bottom && b.bottom > picture.top &&
          b.left < picture.right && b.right > picture.left,
      buttons,
    };
  });
}

const altEnter = async (page) => {
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
};

// The note the page shows while the program waits for its focus.
async function readNote(page) {
  return page.evaluate(() => {
    const note = document.querySelector('.demo-note');
    const r = note.getBoundingClientRect();
    const c = document.querySelector('.demo-client').getBoundingClientRect();
    return {shown: getComputedStyle(note).display !== 'none',
            text: note.innerText.replace(/\s+/g, ' ').trim(),
            overPicture: r.left >= c.left && r.right <= c.right && r.top >= c.top &&
                r.bottom <= c.bottom};
  });
}

// Whether two boxes agree within a pixel on every edge.
function near(a, b) {
  return ['left', 'top', 'width', 'height'].every((edge) => Math.abs(a[edge] - b[edge]) <= 1);
}

// Which full-screen change events the page has seen, kept from its start.
const countFullScreenChanges = () => {
  window.fullScreenChanges = [];
  document.addEventListener('fullscreenchange', () => {
    window.fullScreenChanges.push(!!document.fullscreenElement);
  });
};

for (const browserName of testedBrowsers) {
  describe(browserName, () => {
    let session;
    before(async () => {
      session = await startBrowser(browserName);
    });
    after(async () => {
      await session?.close();
    });

    // Runs `body` with a fresh page of the demo, and closes it after, also when it fails.
    async function withDemo(viewport, options, body) {
      const demo = await openDemo(session, viewport, options);
      try {
        await body(demo.page, demo);
        assert.deepEqual(await pageErrors(demo), [], 'errors in the page');
      } finally {
        await demo.context.close();
      }
    }

    describe('the window on the page', () => {
      // Each monitor a browser of its own on an X screen of that size (the first the session's
      // own). The desktop is the monitor; the client area is 640x480 on a tall screen (4:3) and
      // 640x400 otherwise, and on a tall screen the picture leaves a band of a twelfth of the
      // client height at the top and bottom, in the framed window and in full screen alike.
      const monitors = [
        {name: '16:10', screen: screenSize, tall: false},
        {name: '16:9', screen: {width: 1920, height: 1080}, tall: false},
        {name: '4:3', screen: {width: 1024, height: 768}, tall: true},
      ];
      for (const monitor of monitors) {
        test(`a ${monitor.name} monitor: the desktop is the monitor, the window is centred on ` +
             'it with its title and picture, and in full screen the covering window is exactly ' +
             'the monitor', async () => {
          const own = monitor.screen === screenSize ? null : await startBrowser(browserName, {
            screen: monitor.screen,
            window: {width: monitor.screen.width - 100, height: monitor.screen.height - 100}});
          try {
            await checkMonitor(own ?? session, monitor);
          } finally {
            await own?.close();
          }
        });
      }

      async function checkMonitor(on, {screen, tall}) {
        const client = [640, tall ? 480 : 400];
        const demo = await openDemo(on, null);
        try {
          const {page} = demo;
          const w = await readWindow(page);
          assert.deepEqual(w.desktopSize, [screen.width, screen.height]);
          assert.equal(w.count, 1);
          assert.equal(w.form, 'framed');
          assert.ok(w.shown && w.titleShown && w.close);
          assert.equal(w.titleText, title);
          assert.ok(w.titleFontSize >= 11, `title text ${w.titleFontSize} px`);
          // The page says what the keys do.
          assert.equal(await page.evaluate(() => document.querySelector('.demo-hint').textContent),
                       'Alt+Enter: full screen \u00b7 Esc: end the demo');
          // The window system's rectangles: the client area asked for, the window centred.
          const [left, top, right, bottom] = w.outerRect;
          assert.deepEqual([w.clientRect[2] - w.clientRect[0], w.clientRect[3] - w.clientRect[1]],
                           client);
          assert.equal(left, (screen.width - (right - left)) >> 1);
          assert.equal(top, (screen.height - (bottom - top)) >> 1);
          // As shown: the desktop at one scale, the client area where the window system has it,
          // black, and the picture in it with the bands of a tall screen.
          const scale = w.desktop.width / screen.width;
          assert.ok(Math.abs(w.desktop.height / screen.height - scale) < 0.005, JSON.stringify(w));
          const shown = (rect) => ({
            left: w.desktop.left + rect[0] * scale, top: w.desktop.top + rect[1] * scale,
            width: (rect[2] - rect[0]) * scale, height: (rect[3] - rect[1]) * scale});
          assert.ok(near(w.client, shown(w.clientRect)), JSON.stringify(w));
          assert.equal(w.clientBackground, 'rgb(0, 0, 0)');
          assert.deepEqual(w.pictureSize, [320, 200]);
          assert.equal(w.imageRendering, 'pixelated');
          const band = tall ? client[1] / 12 : 0;
          const [cl, ct, cr, cb] = w.clientRect;
          assert.ok(near(w.picture, shown([cl, ct + band, cr, cb - band])), JSON.stringify(w));

          await altEnter(page);
          await waitForForm(page, 'covers-screen');
          await waitFor(page, () => !!document.fullscreenElement && innerHeight === screen.height,
                        undefined, () => readWindow(page).then(JSON.stringify));
          await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 3);
          await afterRendering(page);
          const full = await readWindow(page);
          const whole = {left: 0, top: 0, width: screen.width, height: screen.height};
          assert.deepEqual(full.viewport, [screen.width, screen.height]);
          assert.deepEqual(full.clientRect, [0, 0, screen.width, screen.height]);
          // The desktop is the screen, with no band of the page's: the program's own bands on
          // a tall screen, none elsewhere.
          assert.ok(near(full.desktop, whole), JSON.stringify(full));
          assert.ok(near(full.client, whole), JSON.stringify(full));
          const fullBand = tall ? Math.trunc(screen.height / 12) : 0;
          assert.ok(near(full.picture, {left: 0, top: fullBand, width: screen.width,
                                        height: screen.height - 2 * fullBand}),
                    JSON.stringify(full));
          // To the screen's last row: the picture's bottom is green, and nothing black is left
          // below it where the monitor is not tall.
          if (!tall) {
            const shot = await page.screenshot({encoding: 'base64'});
            await installPngDecoder(page);
            const blackInLastRow = await page.evaluate(async (png) => {
              const image = await window.decodePng(png);
              const row = image.context.getImageData(0, image.height - 1, image.width, 1).data;
              let black = 0;
              for (let i = 0; i < row.length; i += 4) {
                black += row[i] + row[i + 1] + row[i + 2] === 0;
              }
              return black;
            }, shot);
            assert.equal(blackInLastRow, 0);
          }
          await altEnter(page);
          await waitFor(page, () => !document.fullscreenElement);
          assert.deepEqual(await pageErrors(demo), [], 'errors in the page');
        } finally {
          await demo.context.close();
        }
      }

      // Phones upright and on their side, a tablet, small desktop windows: the desktop is never
      // smaller than the framed window needs, and is shown whole, scaled down, the title
      // readable and the close button a finger's size.
      const small = [
        {name: 'a phone upright', width: 390, height: 844, isMobile: true, hasTouch: true,
         deviceScaleFactor: 3},
        {name: 'a phone on its side', width: 844, height: 390, isMobile: true, hasTouch: true,
         deviceScaleFactor: 3, isLandscape: true},
        {name: 'a tablet', width: 820, height: 1180, isMobile: true, hasTouch: true,
         deviceScaleFactor: 2},
        {name: 'a 500x400 window', width: 500, height: 400},
        {name: 'a 320x480 window', width: 320, height: 480, narrow: true},
        {name: 'a 640x480 window', width: 640, height: 480},
      ];
      for (const {name, narrow, ...viewport} of small) {
        // WebDriver emulates no device, and MiniBrowser's window is never as narrow as a phone.
        const skip = !browsers[browserName].emulates && (viewport.isMobile || narrow) &&
            'WebKit\'s driver emulates no device and its window is never this narrow';
        test(`${name}: the whole window is shown, undistorted, its title readable and its ` +
             'close button in reach', {skip}, async () => {
          await withDemo(viewport, {}, async (page) => {
            const w = await readWindow(page);
            assert.deepEqual(w.viewport, [viewport.width, viewport.height]);
            assert.ok(w.desktopSize[0] >= 720 && w.desktopSize[1] >= 460,
                      `desktop ${w.desktopSize}`);
            // A monitor upright has a desktop of the picture's shape, as wide as the monitor.
            if (w.screen[1] > w.screen[0]) {
              const width = Math.max(w.screen[0], 736);
              assert.deepEqual(w.desktopSize, [width, Math.round(width / 1.6)]);
            }
            const reach = await readReach(page);
            assert.deepEqual(reach, {windowInside: true, closeInside: true,
                                     closeTakes: [true, true, true, true],
                                     closeSize: 'at least 24x24'}, JSON.stringify(w));
            assert.ok(w.titleFontSize >= 11, `title text ${w.titleFontSize} px`);
            // The desktop is shown at one scale both ways, so the picture keeps its 16:10.
            const scale = w.desktop.width / w.desktopSize[0];
            assert.ok(Math.abs(w.desktop.height / w.desktopSize[1] - scale) < 0.01);
            assert.ok(Math.abs(w.picture.width / w.picture.height - 1.6) < 0.02,
                      JSON.stringify(w.picture));
          });
        });
      }
    });

    describe('the pictures', () => {
      const frames = [
        {present: 1, first: true},
        {present: 2},
        {present: 3},
        {present: 40},
      ];

      test('the canvas shows the frames that render-frame draws for the same clocks',
           async () => {
        const expected = Object.fromEntries(frames.map((frame) => [
          frame.present, referenceFrame(clockOfPresent(frame.present), frame.first)]));
        // The page keeps a copy of each of the pictures asked for as it is presented.
        const keep = (wanted) => {
          window.kept = {};
          addEventListener('demo-present', (event) => {
            const {count, picture} = event.detail;
            if (wanted.includes(count)) {
              window.kept[count] = Array.from(picture.data);
            }
          });
        };
        const wanted = frames.map((frame) => frame.present);
        await withDemo({width: 1280, height: 800},
                       {before: keep, beforeArgument: wanted, presents: Math.max(...wanted)},
                       async (page) => {
          await installPngDecoder(page);
          for (const frame of frames) {
            const differences = await page.evaluate(async (png, present) => {
              const image = await window.decodePng(png);
              const want = image.data;
              const got = window.kept[present];
              let far = 0, largest = 0;
              for (let i = 0; got && i < want.length; i += 4) {
                let worst = 0;
                for (let c = 0; c < 3; c++) {
                  worst = Math.max(worst, Math.abs(want[i + c] - got[i + c]));
                }
                far += worst > 2;
                largest = Math.max(largest, worst);
              }
              return {size: [image.width, image.height], length: got && got.length, far,
                      largest};
            }, expected[frame.present], frame.present);
            assert.deepEqual(differences.size, [320, 200]);
            assert.equal(differences.length, 320 * 200 * 4, `present ${frame.present} was kept`);
            // The same rasterizer on both sides: only a rounding in the sine and cosine of the
            // C libraries could move a triangle's edge by a pixel.
            assert.ok(differences.far <= 16,
                      `present ${frame.present}: ${JSON.stringify(differences)}`);
          }
        });
      });

      // What kept WebKit's page from crashing and growing: a picture reaches the shown canvas at
      // most once a rendering of the page, drawn from a canvas that is never shown.
      test('the pictures reach the canvas once a rendering at most, drawn from a canvas that ' +
           'is never shown', async () => {
        const watchDrawing = () => {
          window.drawing = {renderings: 0, shownPuts: 0, shownDraws: 0, drawsThisRendering: 0,
                            most: 0};
          const shown = (context) => context.canvas.isConnected;
          const count = (name, key) => {
            const original = CanvasRenderingContext2D.prototype[name];
            CanvasRenderingContext2D.prototype[name] = function(...args) {
              if (shown(this)) {
                window.drawing[key]++;
                if (key === 'shownDraws') {
                  window.drawing.most = Math.max(window.drawing.most,
                                                 ++window.drawing.drawsThisRendering);
                }
              }
              return original.apply(this, args);
            };
          };
          count('putImageData', 'shownPuts');
          count('drawImage', 'shownDraws');
          const rendering = () => {
            window.drawing.renderings++;
            window.drawing.drawsThisRendering = 0;
            requestAnimationFrame(rendering);
          };
          requestAnimationFrame(rendering);
        };
        await withDemo({width: 1280, height: 800}, {before: watchDrawing, presents: 100},
                       async (page) => {
          const drawing = await page.evaluate(() => window.drawing);
          assert.equal(drawing.shownPuts, 0, JSON.stringify(drawing));
          assert.ok(drawing.shownDraws > 0 && drawing.most === 1, JSON.stringify(drawing));
        });
      });

      test('reloads and restarts keep the page running', async () => {
        await withDemo({width: 1280, height: 800}, {}, async (page) => {
          for (let load = 0; load < 5; load++) {
            await page.reload();
            await waitForPresents(page, 20);
          }
          for (let run = 2; run <= 4; run++) {
            await page.keyboard.press('Escape');
            await waitForEnd(page);
            await click(page, '#restart');
            await waitForPresents(page, 20);
            assert.equal(await page.evaluate(() => demo.runs), run);
          }
        });
      });

      for (const scale of [1.25, 1.5, 2]) {
        const skip = !browsers[browserName].emulates && 'WebKit\'s driver emulates no device';
        test(`at a device pixel ratio of ${scale} each of the picture's pixels stays a sharp ` +
             'block', {skip}, async () => {
          await withDemo({width: 1280, height: 800, deviceScaleFactor: scale}, {},
                         async (page) => {
            await pauseShown(page);
            const result = await compareShown(page, null);
            // The 640x400 picture on a desktop shown at 1280/1600 of its size, in device pixels.
            const [width, height] = [512 * scale, 320 * scale];
            assert.ok(Math.abs(result.size[0] - width) <= 1 &&
                      Math.abs(result.size[1] - height) <= 1, JSON.stringify(result));
            assert.equal(result.blended, 0);
          });
        });
      }

      test('a browser resize rescales the view and changes nothing the program sees; the ' +
           'picture stays render-frame\'s, scaled', async () => {
        await withDemo({width: 1280, height: 800}, {before: countFullScreenChanges},
                       async (page) => {
          const first = await readWindow(page);
          const [desktopWidth, desktopHeight] = first.desktopSize;
          // Smaller and taller, then larger and wider than the viewport at the start.
          for (const size of [{width: 1024, height: 768}, {width: 1400, height: 800},
                              {width: 700, height: 900}]) {
            await page.setViewport(size);
            const scale = Math.min(size.width / desktopWidth, size.height / desktopHeight);
            await waitFor(page, (want) => Math.abs(document.querySelector('.demo-desktop')
                              .getBoundingClientRect().width - want) < 0.5, desktopWidth * scale,
                          () => readWindow(page).then(JSON.stringify));
            await pauseShown(page);
            const w = await readWindow(page);
            assert.deepEqual(w.desktopSize, first.desktopSize);
            assert.equal(w.form, 'framed');
            assert.deepEqual(w.pictureSize, [320, 200]);
            const presents = await page.evaluate(() => demo.presents);
            const result = await compareShown(page, referenceFrame(clockOfPresent(presents)));
            assert.ok(Math.abs(result.size[0] - 640 * scale) <= 1 &&
                      Math.abs(result.size[1] - 400 * scale) <= 1, JSON.stringify(result));
            // As in the frames above, a few of render-frame's pixels may differ by a rounding.
            assert.ok(result.blended <= 16 * Math.ceil(result.cell), JSON.stringify(result));
            // Active again for the next size.
            await page.evaluate(() => {
              delete document.hasFocus;
              dispatchEvent(new FocusEvent('focus'));
            });
            await waitForPresents(page, presents + 3);
          }
          assert.deepEqual(await page.evaluate(() => window.fullScreenChanges), []);
        });
      });
    });

    describe('full screen', () => {
      // Alt+Enter from the keyboard in a real window: the browser's full screen, which holds.
      test('Alt+Enter enters the browser\'s full screen, which stays; again, the window is ' +
           'back in its place', async () => {
        await withDemo(null, {before: countFullScreenChanges}, async (page) => {
          const framed = await readWindow(page);
          await page.keyboard.down('Alt');
          await page.keyboard.press('Enter');
          await page.keyboard.up('Alt');
          await waitForForm(page, 'covers-screen');
          await waitFor(page, () => !!document.fullscreenElement &&
                            outerWidth === screen.width && innerHeight === screen.height,
                        undefined, () => readWindow(page).then(JSON.stringify));
          // It holds for 200 frames, at least 2 s (a frame takes at least 10 ms).
          const presents = await page.evaluate(() => demo.presents);
          await waitForPresents(page, presents + 200);
          await afterRendering(page);
          const full = await readWindow(page);
          assert.deepEqual(await page.evaluate(() => window.fullScreenChanges), [true]);
          assert.equal(full.form, 'covers-screen');
          assert.deepEqual(full.windowOnScreen, full.screen);
          assert.deepEqual(full.desktopSize, framed.desktopSize);
          // The desktop is the monitor: it fills the screen, and the window covers it.
          const expected = {left: 0, top: 0, width: full.screen[0], height: full.screen[1]};
          assert.ok(near(full.desktop, expected), JSON.stringify({full, expected}));
          assert.ok(near(full.client, full.desktop), JSON.stringify(full));
          assert.equal(full.titleShown, false);
          assert.equal(await page.evaluate(() => getComputedStyle(
              document.querySelector('.demo-view')).cursor), 'none');

          await page.keyboard.down('Alt');
          await page.keyboard.press('Enter');
          await page.keyboard.up('Alt');
          await waitForForm(page, 'framed');
          await waitFor(page, (w) => !document.fullscreenElement && innerWidth === w,
                        framed.viewport[0], () => readWindow(page).then(JSON.stringify));
          await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 3);
          await afterRendering(page);
          const back = await readWindow(page);
          assert.deepEqual(back.outer, framed.outer);
          assert.deepEqual(back.picture, framed.picture);
          assert.deepEqual(back.windowOnScreen, framed.windowOnScreen);
          assert.deepEqual(await page.evaluate(() => window.fullScreenChanges), [true, false]);
        });
      });

      test('when the browser leaves full screen by itself the window still covers the ' +
           'desktop, shown in the window; the next Alt+Enter frames it, the one after goes ' +
           'back to full screen', async () => {
        await withDemo(null, {}, async (page) => {
          const altEnter = async () => {
            await page.keyboard.down('Alt');
            await page.keyboard.press('Enter');
            await page.keyboard.up('Alt');
          };
          await altEnter();
          await waitFor(page, () => !!document.fullscreenElement, undefined,
                        () => readWindow(page).then(JSON.stringify));
          // As the browser's own key for it does.
          await page.evaluate(() => document.exitFullscreen());
          await waitFor(page, () => !document.fullscreenElement && innerHeight < screen.height,
                        undefined, () => readWindow(page).then(JSON.stringify));
          await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 3);
          await afterRendering(page);
          const left = await readWindow(page);
          assert.equal(left.form, 'covers-screen');
          assert.ok(left.desktop.left >= 0 && left.desktop.top >= 0 &&
                    left.desktop.left + left.desktop.width <= left.viewport[0] + 0.01 &&
                    left.desktop.top + left.desktop.height <= left.viewport[1] + 0.01,
                    JSON.stringify(left));
          await altEnter();
          await waitForForm(page, 'framed');
          assert.equal(await page.evaluate(() => !!document.fullscreenElement), false);
          await altEnter();
          await waitForForm(page, 'covers-screen');
          await waitFor(page, () => !!document.fullscreenElement, undefined,
                        () => readWindow(page).then(JSON.stringify));
        });
      });

      // What Escape does in full screen differs: where the page can keep it (Keyboard Lock), it
      // ends the demo; elsewhere the browser takes it to leave full screen, and the next one
      // ends the demo.
      const escapeInFullScreen = {chromium: 'ends the demo', firefox: 'leaves full screen',
                                  webkit: 'leaves full screen'};
      test(`Escape in full screen ${escapeInFullScreen[browserName]}`, async () => {
        await withDemo(null, {}, async (page) => {
          await page.keyboard.down('Alt');
          await page.keyboard.press('Enter');
          await page.keyboard.up('Alt');
          await waitFor(page, () => !!document.fullscreenElement && innerHeight === screen.height,
                        undefined, () => readWindow(page).then(JSON.stringify));
          await page.keyboard.press('Escape');
          if (escapeInFullScreen[browserName] === 'leaves full screen') {
            await waitFor(page, () => !document.fullscreenElement, undefined,
                          () => page.evaluate(() => `the demo ${demo.state}`));
            assert.equal(await page.evaluate(() => demo.state), 'running');
            await page.keyboard.press('Escape');
          }
          const end = await waitForEnd(page);
          assert.equal(end.exitCode, 0);
          await waitFor(page, () => !document.fullscreenElement);
        });
      });
    });

    // The window-manager scenarios every screen passes (tests/window_manager/scenarios.txt), on
    // the page: what the window system told the screen of the program's main window after each
    // step. The page's desktop keeps its size for the program's life, and nothing outside the
    // page moves a window on it: scenarios with those steps are not the page's.
    describe('the window-manager scenarios', () => {
      const cannot = {resize: 'the page\'s desktop keeps its size',
                      'resize-back': 'the page\'s desktop keeps its size',
                      move: 'nothing outside the page moves its windows'};
      for (const {name, steps} of windowManagerScenarios) {
        const step = steps.find((s) => cannot[s]);
        test(`${name}: ${steps.join(', ')}`, {skip: step && `${step}: ${cannot[step]}`},
             async () => {
          await withDemo(null, {presents: 0}, async (page) => {
            let framedAt = null;
            for (const [at, step] of steps.entries()) {
              const seen = `step ${at + 1} (${step}) of ${steps.join(', ')}`;
              if (step !== 'open') {
                await altEnter(page);
              }
              const form = step === 'cover' ? 'covers-screen' : 'framed';
              await waitForForm(page, form);
              await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 3);
              const w = await readWindow(page);
              const [width, height] = w.desktopSize;
              const [left, top, right, bottom] = w.outerRect;
              if (step === 'cover') {
                assert.deepEqual(w.clientRect, [0, 0, width, height], seen);
                continue;
              }
              assert.ok(w.shown, seen);
              assert.deepEqual([w.clientRect[2] - w.clientRect[0],
                                w.clientRect[3] - w.clientRect[1]], [640, 400], seen);
              if (step === 'open') {
                assert.deepEqual([left, top], [(width - (right - left)) >> 1,
                                               (height - (bottom - top)) >> 1], seen);
                framedAt = w.outerRect;
              } else {
                assert.deepEqual(w.outerRect, framedAt, seen);
              }
            }
            await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
          });
        });
      }
    });

    describe('touch', {skip: !browsers[browserName].emulates &&
                            'WebKit\'s driver emulates no touch screen'}, () => {
      const phone = {width: 390, height: 844, isMobile: true, hasTouch: true,
                     deviceScaleFactor: 3};

      // A page that knows it has a touch screen shows the keys from the start (Chromium's phone
      // here); one that does not (Firefox's emulated touch leaves maxTouchPoints at 0) after its
      // first tap.
      test('on a phone the keys are offered below the picture; they switch to full screen and ' +
           'back and end the demo', async () => {
        await withDemo(phone, {}, async (page) => {
          const desktop = await page.$('.demo-desktop');
          const touchScreen = await page.evaluate(() => navigator.maxTouchPoints > 0);
          assert.equal((await readKeys(page)).shown, touchScreen);
          if (!touchScreen) {
            await desktop.tap();
            await waitFor(page, () => getComputedStyle(document.querySelector('.demo-keys'))
                              .opacity === '1');
          }
          const docked = await readKeys(page);
          assert.equal(docked.shown, true);
          assert.equal(docked.overPicture, false);
          for (const button of docked.buttons) {
            assert.ok(button.width >= 24 && button.height >= 24, JSON.stringify(button));
          }
          // Each says what it does, with the keyboard's key in small print.
          assert.deepEqual(docked.buttons.map((b) => [b.name, b.text]),
                           [['Full screen', 'Full screen Alt+Enter'], ['Quit', 'Quit Esc']]);
          assert.deepEqual(await readReach(page), {windowInside: true, closeInside: true,
                                                   closeTakes: [true, true, true, true],
                                                   closeSize: 'at least 24x24'});

          await (await page.$('.demo-key[aria-label="Full screen"]')).tap();
          await waitForForm(page, 'covers-screen');
          // Upright, the picture is as large as its shape allows: the screen's whole width.
          await waitFor(page, () => !!document.fullscreenElement);
          await afterRendering(page);
          const full = await readWindow(page);
          assert.ok(Math.abs(full.picture.width - full.viewport[0]) <= 1 &&
                    Math.abs(full.picture.height - full.viewport[0] / 1.6) <= 1,
                    JSON.stringify(full));
          // Over the picture now, the keys fade, and come back with the next tap.
          await waitFor(page, () => getComputedStyle(document.querySelector('.demo-keys'))
                            .opacity === '0');
          await desktop.tap();
          await waitFor(page, () => getComputedStyle(document.querySelector('.demo-keys'))
                            .opacity === '1');
          await (await page.$('.demo-key[aria-label="Full screen"]')).tap();
          await waitForForm(page, 'framed');
          await waitFor(page, () => !document.fullscreenElement);
          await afterRendering(page);
          assert.equal((await readKeys(page)).overPicture, false);
          await (await page.$('.demo-key[aria-label="Quit"]')).tap();
          const end = await waitForEnd(page);
          assert.equal(end.exitCode, 0);
          const restart = await page.evaluate(() => {
            const r = document.getElementById('restart').getBoundingClientRect();
            return [r.width >= 24, r.height >= 24];
          });
          assert.deepEqual(restart, [true, true]);
        });
      });

      test('on a phone the close button takes a tap', async () => {
        await withDemo(phone, {}, async (page) => {
          await (await page.$('.demo-close')).tap();
          assert.equal((await waitForEnd(page)).exitCode, 0);
        });
      });
    });

    describe('bad input', () => {
      // A fixed pseudo-random sequence (so that a failure repeats) of resizes, orientation
      // changes, full-screen changes made by the browser, Alt+Enter, taps and keys; after each
      // step the page must be consistent.
      for (const seed of [16, 27, 38]) {
        const random = ((state) => () => {
          state = (state + 0x6d2b79f5) | 0;
          let t = Math.imul(state ^ (state >>> 15), 1 | state);
          t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
          return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        })(seed);
        const pick = (list) => list[Math.floor(random() * list.length)];
        // Touch stays on throughout: a browser reloads the page when it is switched. WebKit's
        // driver emulates no touch (its taps are clicks) and its window is never phone-narrow.
        const {emulates} = browsers[browserName];
        const sizes = emulates
          ? [[390, 844], [844, 390], [1024, 768], [500, 400], [1280, 800], [320, 480]]
          : [[844, 390], [1024, 768], [500, 400], [1280, 800]];
        const touch = (width, height) => (emulates ? {hasTouch: true, isLandscape: width > height}
                                                   : {});
        const steps = [
          async (page) => {
            const [width, height] = pick(sizes);
            // A window in full screen is not resized (Firefox's driver waits for ever for it).
            if (await page.evaluate(() => !!document.fullscreenElement)) {
              return 'no resize in full screen';
            }
            await page.setViewport({width, height, ...touch(width, height)});
            return `viewport ${width}x${height}`;
          },
          async (page) => {
            await page.keyboard.down('Alt');
            await page.keyboard.press('Enter');
            await page.keyboard.up('Alt');
            return 'Alt+Enter';
          },
          async (page) => {
            await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
            return 'the browser leaves full screen';
          },
          async (page) => {
            const [x, y] = await page.evaluate((rx, ry) => [Math.floor(rx * innerWidth),
                                                             Math.floor(ry * innerHeight)],
                                               random(), random());
            // Not on or near the close button or the Quit key: those end the demo, and a browser
            // moves a tap close to a button onto it.
            const ends = await page.evaluate(([px, py]) => [
              ...document.querySelectorAll('.demo-close, .demo-key[aria-label="Quit"]')].some(
                (element) => {
                  const r = element.getBoundingClientRect();
                  return px > r.left - 16 && px < r.right + 16 && py > r.top - 16 &&
                         py < r.bottom + 16;
                }), [x, y]);
            if (!ends) {
              await page.touchscreen.tap(x, y);
            }
            return ends ? 'no tap' : `tap at ${x},${y}`;
          },
          async (page) => {
            // Not Tab or F1: they are the browser's, which may take the focus from the page.
            const key = pick(['KeyA', 'KeyZ', 'ArrowLeft', 'Enter', 'AltLeft', 'Digit1']);
            await page.keyboard.press(key);
            return `key ${key}`;
          },
        ];

        test(`40 steps of resizes, full-screen changes, taps and keys (seed ${seed}) leave the ` +
             'page consistent', async () => {
          const [width, height] = sizes[0];
          await withDemo({width, height, ...touch(width, height)}, {}, async (page) => {
            const first = await readWindow(page);
            const done = [];
            for (let step = 0; step < 40; step++) {
              done.push(await pick(steps)(page).catch((error) => {
                throw new Error(`after ${done.join(', ')}, the next step: ${error.message}`);
              }));
              await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 3)
                  .catch((error) => {
                    throw new Error(`after ${done.join(', ')}: ${error.message}`);
                  });
              await afterRendering(page);
              const w = await readWindow(page);
              const seen = `after ${done.join(', ')}: ${JSON.stringify(w)}`;
              assert.equal(w.count, 1, seen);
              assert.equal(await page.evaluate(() => demo.state), 'running', seen);
              assert.deepEqual(w.desktopSize, first.desktopSize, seen);
              // One scale both ways: nothing is distorted.
              assert.ok(Math.abs(w.desktop.width / w.desktop.height -
                                 w.desktopSize[0] / w.desktopSize[1]) < 0.01, seen);
              assert.ok(w.desktop.left >= -0.01 && w.desktop.top >= -0.01 &&
                        w.desktop.left + w.desktop.width <= w.viewport[0] + 0.01 &&
                        w.desktop.top + w.desktop.height <= w.viewport[1] + 0.01, seen);
              if (w.form === 'framed') {
                assert.ok(Math.abs(w.picture.width / w.picture.height - 1.6) < 0.02, seen);
              }
            }
            await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
            await waitFor(page, () => !document.fullscreenElement);
            await page.keyboard.press('Escape');
            const end = await waitForEnd(page);
            assert.equal(end.exitCode, 0, `after ${done.join(', ')}`);
          });
        });
      }
    });

    describe('the keys', () => {
      for (const form of ['framed', 'covers-screen']) {
        test(`Escape ends the demo with exit code 0 (${form}), and the page offers to start ` +
             'it again', async () => {
          await withDemo({width: 1024, height: 768}, {}, async (page) => {
            if (form === 'covers-screen') {
              await page.keyboard.down('Alt');
              await page.keyboard.press('Enter');
              await page.keyboard.up('Alt');
              await waitForForm(page, form);
              // The page's own full screen, not the browser's, so that Escape is the program's
              // in every browser; the browsers' handling of it is tested above.
              await waitFor(page, () => !!document.fullscreenElement);
              await page.evaluate(() => document.exitFullscreen());
              await waitFor(page, () => !document.fullscreenElement);
            }
            await page.keyboard.press('Escape');
            const end = await waitForEnd(page);
            assert.equal(end.exitCode, 0);
            assert.equal(end.error, null);
            assert.ok(end.visible);
            assert.match(end.text, /^The demo has ended\.\s+Start again$/);
            assert.equal(end.windows, 0);
            assert.equal(await page.evaluate(() => !!document.fullscreenElement), false);

            await click(page, '#restart');
            await waitForPresents(page, 3);
            const w = await readWindow(page);
            assert.equal(w.form, 'framed');
            assert.deepEqual([w.clientRect[2] - w.clientRect[0], w.clientRect[3] - w.clientRect[1]],
                             [640, 400]);
            assert.equal(await page.evaluate(() => demo.runs), 2);
          });
        });
      }

      test('keys outside the table, composition, auto-repeat and keys held while the focus ' +
           'leaves change nothing', async () => {
        await withDemo({width: 1280, height: 800}, {}, async (page) => {
          const placed = await readWindow(page);
          const odd = [
            {code: 'Unidentified', key: 'Unidentified'},
            {code: 'Fn', key: 'Fn'},
            {code: '', key: ''},
            {code: 'KeyX'.repeat(40), key: 'x'.repeat(100)},
            {code: 'F99', key: 'F99'},
            {code: 'Numpad12', key: '1'},
            // An input method composing: the Escape and Enter keys are its own.
            {code: 'Escape', key: 'Escape', isComposing: true},
            {code: 'Enter', key: 'Enter', altKey: true, isComposing: true},
            {code: 'KeyA', key: 'Process', keyCode: 229},
            // Auto-repeat of a key the program does not use.
            ...Array.from({length: 50}, () => ({code: 'KeyA', key: 'a', repeat: true})),
          ];
          await page.evaluate((events) => {
            for (const init of events) {
              dispatchEvent(new KeyboardEvent('keydown', init));
              dispatchEvent(new KeyboardEvent('keyup', init));
            }
          }, odd);
          // Alt goes down, the focus leaves and comes back (Alt stays down for the program, as
          // on Windows), and Enter follows without Alt.
          await page.evaluate(() => {
            dispatchEvent(new KeyboardEvent('keydown', {code: 'AltLeft', key: 'Alt', altKey: true}));
            dispatchEvent(new FocusEvent('blur'));
            dispatchEvent(new FocusEvent('focus'));
            dispatchEvent(new KeyboardEvent('keydown', {code: 'Enter', key: 'Enter'}));
            dispatchEvent(new KeyboardEvent('keyup', {code: 'Enter', key: 'Enter'}));
          });
          await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 10);
          const still = await readWindow(page);
          assert.equal(still.form, 'framed');
          assert.deepEqual(still.outer, placed.outer);
          assert.equal(await page.evaluate(() => demo.state), 'running');

          await page.keyboard.press('Escape');
          assert.equal((await waitForEnd(page)).exitCode, 0);
        });
      });

      test('the browser\'s own action is prevented for the keys the program uses, and no ' +
           'others', async () => {
        await withDemo({width: 1280, height: 800}, {}, async (page) => {
          const keys = [
            ['KeyA', 'a', false, false],
            ['F5', 'F5', false, false],
            ['Enter', 'Enter', false, false],
            ['Tab', 'Tab', false, false],
            ['AltLeft', 'Alt', true, true],
            ['Enter', 'Enter', true, true],
            ['Escape', 'Escape', false, true],
          ];
          const prevented = await page.evaluate((list) => list.map(([code, key, altKey]) => {
            const down = new KeyboardEvent('keydown', {code, key, altKey, cancelable: true});
            dispatchEvent(down);
            dispatchEvent(new KeyboardEvent('keyup', {code, key, altKey, cancelable: true}));
            return down.defaultPrevented;
          }), keys);
          assert.deepEqual(prevented, keys.map((key) => key[3]));
          assert.equal((await waitForEnd(page)).exitCode, 0);
        });
      });
    });

    describe('the window and the page', () => {
      test('the close button ends the demo with exit code 0', async () => {
        await withDemo({width: 1280, height: 800}, {}, async (page) => {
          await click(page, '.demo-close');
          const end = await waitForEnd(page);
          assert.equal(end.exitCode, 0);
          assert.match(end.text, /\bended\b/);
        });
      });

      test('losing the focus to another tab pauses the demo (asleep, no presents); coming ' +
           'back resumes it', async () => {
        await withDemo({width: 1280, height: 800}, {}, async (page, {context}) => {
          const other = await context.newPage();
          await other.bringToFront();
          // WebKit's driver opens it as a window over the page's, without the focus, which a
          // click gives it.
          await clickIntoPage(session, other);
          await waitUntilAsleep(page);
          const asleep = await page.evaluate(() => demo.presents);
          // The other tab loads a page meanwhile; the demo presents nothing all that time.
          await other.goto(`${session.server.url}missing-page`);
          assert.equal(await page.evaluate(() => demo.waiting ? demo.presents : -1), asleep);
          await other.close();
          await page.bringToFront();
          await waitFor(page, () => document.visibilityState === 'visible');
          // Back, the page has the focus again, or says that it waits for it (WebKit leaves it
          // without), and a click gives it the focus.
          if (!(await page.evaluate(() => document.hasFocus()))) {
            assert.equal((await readNote(page)).shown, true);
            await clickIntoPage(session, page);
          }
          await waitForPresents(page, asleep + 20);
          assert.equal(await page.evaluate(() => demo.state), 'running');
          assert.equal((await readNote(page)).shown, false);
        });
      });

      test('a page opened without the focus says, over its window, that it waits; a click on ' +
           'the page gives it the focus and the demo goes on', async () => {
        await withDemo({width: 1280, height: 800}, {}, async (page) => {
          // The browser's address bar takes the focus, as a user gives it (Ctrl+L), and the
          // page is loaded again meanwhile.
          xCommand(session.display.env, 'xdotool', ['key', 'ctrl+l']);
          await waitFor(page, () => !document.hasFocus());
          await page.reload();
          await waitFor(page, () => window.demo?.waiting && !!document.querySelector(
                            '.demo-window'), undefined,
                        () => page.evaluate(() => JSON.stringify(window.demo)));
          const w = await readWindow(page);
          assert.ok(w.shown && w.titleShown, JSON.stringify(w));
          assert.equal(w.titleText, title);
          assert.deepEqual(await readNote(page), {shown: true, text: 'Paused Click or tap to go on',
                                                  overPicture: true});
          await clickIntoPage(session, page);
          await waitForPresents(page, 3);
          assert.equal((await readNote(page)).shown, false);
        });
      });

      // A canvas that cannot be drawn on makes the program show its error box, whatever closes
      // it; the program then ends as after OK.
      const closings = [
        {name: 'OK', close: (page) => click(page, 'dialog.demo-message-box button')},
        {name: 'Enter', close: (page) => page.keyboard.press('Enter')},
        {name: 'Escape', close: (page) => page.keyboard.press('Escape')},
      ];
      for (const closing of closings) {
        test(`the error box in the page, closed with ${closing.name}, then the end`, async () => {
          const noCanvas = () => {
            HTMLCanvasElement.prototype.getContext = () => null;
          };
          await withDemo({width: 1280, height: 800}, {before: noCanvas, presents: 0},
                         async (page) => {
            await page.waitForSelector('dialog.demo-message-box', {timeout: 30000});
            const box = await page.evaluate(() => {
              const dialog = document.querySelector('dialog.demo-message-box');
              return {caption: dialog.querySelector('.demo-message-caption').textContent,
                      text: dialog.querySelector('.demo-message-text').textContent,
                      modal: dialog.matches(':modal'), state: demo.state};
            });
            // Modal: the program waits in it, still running.
            assert.deepEqual(box, {caption: 'DirectX Error', text: 'Couldn`t create direct3d',
                                   modal: true, state: 'running'});
            await closing.close(page);
            const end = await waitForEnd(page);
            assert.equal(end.exitCode, 0);
            assert.equal(await page.evaluate(() => demo.presents), 0);
          });
        });
      }

      test('a plain static server is enough: the page is one file, asks for no other, and has ' +
           'its own icon', async () => {
        const asked = session.server.requests.length;
        await withDemo({width: 1280, height: 800}, {}, async (page) => {
          // What the server was asked for, and what the page fetched from anywhere else.
          assert.deepEqual(session.server.requests.slice(asked), ['/']);
          const fetched = await page.evaluate(() => performance.getEntriesByType('resource')
              .map((entry) => entry.name).filter((name) => !name.startsWith('data:')));
          assert.deepEqual(fetched, []);
          assert.equal(await page.evaluate(() => crossOriginIsolated), false);
          // The icon is in the page: a picture, not the browser's default.
          const icon = await page.evaluate(async () => {
            const image = new Image();
            image.src = document.querySelector('link[rel="icon"]').href;
            await image.decode();
            return [image.src.slice(0, 19), image.naturalWidth > 0];
          });
          assert.deepEqual(icon, ['data:image/svg+xml,', true]);
        });
      });

      test('the page opened from a file:// address runs too', async () => {
        await withDemo({width: 1280, height: 800},
                       {url: pathToFileURL(join(webFolder, 'index.html')).href},
                       async (page) => {
          assert.equal((await readWindow(page)).titleText, title);
        });
      });
    });
  });
}

describe('the tests\' static server', () => {
  // The folder may be named with or without a trailing separator; nothing outside it is served.
  const cases = [
    {path: '/', status: 200},
    {path: '/index.html', status: 200},
    {path: '/../harness.js', status: 404},
    {path: '/..%2f..%2fREADME.md', status: 403},
    {path: '/missing.js', status: 404},
  ];
  for (const spelling of ['', '/', '/.']) {
    test(`the folder spelt "build-web${spelling}"`, async () => {
      const server = await serve(webFolder + spelling);
      try {
        const seen = [];
        for (const {path} of cases) {
          const response = await fetch(server.url.replace(/\/$/, '') + path);
          seen.push({path, status: response.status});
        }
        assert.deepEqual(seen, cases);
      } finally {
        await server.close();
      }
    });
  }
});

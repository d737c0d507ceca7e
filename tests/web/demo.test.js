// The demo in Debian's Chromium, served from build-web/ by a plain static server: the window on
// the page's desktop, its pictures, its keys, focus and size, its end, and bad input and faults.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  openDemo, patience, presentsDuring, readWindow, renderFrame, startBrowser, takeFocusFrom, title,
  waitForEnd, waitForPresents,
} from './harness.js';

let session;
before(async () => {
  session = await startBrowser();
});
after(async () => {
  await session?.close();
});

// Runs `body` with a fresh page of the demo, and closes the page after, also when it fails.
async function withDemo(width, height, options, body) {
  const demo = await openDemo(session, width, height, options);
  try {
    await body(demo.page, demo);
    assert.deepEqual(demo.errors.map(String), [], 'errors in the page');
  } finally {
    await demo.context.close();
  }
}

async function waitForForm(page, form) {
  await page.waitForFunction((f) => document.querySelector('.demo-window')?.dataset.form === f,
                             form, {timeout: patience});
}

describe('the window on the page', () => {
  // The client area is 640x480 on a tall screen (4:3, 5:4) and 640x400 otherwise; on a tall
  // screen the picture leaves a band of a twelfth of the client height at the top and bottom.
  const screens = [
    {name: '16:10', width: 1280, height: 800, client: [640, 400], band: 0},
    {name: '16:9', width: 1920, height: 1080, client: [640, 400], band: 0},
    {name: '4:3', width: 1024, height: 768, client: [640, 480], band: 40},
    {name: '5:4', width: 1280, height: 1024, client: [640, 480], band: 40},
  ];
  for (const screen of screens) {
    test(`a ${screen.name} viewport: the title, the client area, centred, and the picture`,
         async () => {
      await withDemo(screen.width, screen.height, {}, async (page) => {
        const w = await readWindow(page);
        assert.equal(w.count, 1);
        assert.equal(w.form, 'framed');
        assert.ok(w.shown && w.titleShown && w.closeButton);
        assert.equal(w.titleText, title);
        assert.deepEqual([w.client.width, w.client.height], screen.client);
        assert.equal(w.outer.left, (screen.width - w.outer.width) >> 1);
        assert.equal(w.outer.top, (screen.height - w.outer.height) >> 1);
        // The frame surrounds the client area, with the title bar above it.
        assert.ok(w.client.left > w.outer.left && w.client.top > w.outer.top + 10);
        assert.equal(w.clientBackground, 'rgb(0, 0, 0)');
        assert.deepEqual(w.pictureSize, [320, 200]);
        assert.equal(w.imageRendering, 'pixelated');
        assert.deepEqual(w.picture, {
          left: w.client.left,
          top: w.client.top + screen.band,
          width: screen.client[0],
          height: screen.client[1] - 2 * screen.band,
        });
      });
    });
  }
});

describe('the pictures', () => {
  // The n-th present shows the frame for clock 5000000 + 15000 (n - 1); the first is drawn on a
  // new device.
  const frames = [
    {present: 1, clock: 5000000, first: true},
    {present: 2, clock: 5015000},
    {present: 3, clock: 5030000},
    {present: 40, clock: 5585000},
  ];

  test('the canvas shows the frames that render-frame draws for the same clocks', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'demo-web-frames-'));
    try {
      const expected = {};
      for (const frame of frames) {
        const out = join(folder, `${frame.present}.png`);
        execFileSync(renderFrame, ['--clock', String(frame.clock), ...(frame.first ? ['--first'] : []),
                                   '--out', out]);
        expected[frame.present] = readFileSync(out).toString('base64');
      }
      // The page keeps a copy of the canvas right after each of the presents asked for.
      const keep = (wanted) => {
        window.kept = {};
        addEventListener('demo-present', (event) => {
          const {count, canvas} = event.detail;
          if (wanted.includes(count)) {
            const context = canvas.getContext('2d');
            window.kept[count] = Array.from(
                context.getImageData(0, 0, canvas.width, canvas.height).data);
          }
        });
      };
      const wanted = frames.map((frame) => frame.present);
      await withDemo(1280, 800, {before: keep, beforeArgument: wanted, presents: Math.max(...wanted)},
                     async (page) => {
        for (const frame of frames) {
          const differences = await page.evaluate(async ([png, present]) => {
            const image = new Image();
            image.src = `data:image/png;base64,${png}`;
            await image.decode();
            const canvas = document.createElement('canvas');
            canvas.width = image.width;
            canvas.height = image.height;
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            const want = context.getImageData(0, 0, image.width, image.height).data;
            const got = window.kept[present];
            let pixels = 0, far = 0, largest = 0;
            for (let i = 0; i < want.length; i += 4) {
              let worst = 0;
              for (let c = 0; c < 3; c++) {
                worst = Math.max(worst, Math.abs(want[i + c] - got[i + c]));
              }
              pixels += worst > 0;
              far += worst > 2;
              largest = Math.max(largest, worst);
            }
            return {size: [image.width, image.height], length: got && got.length, pixels, far,
                    largest};
          }, [expected[frame.present], frame.present]);
          assert.deepEqual(differences.size, [320, 200]);
          assert.equal(differences.length, 320 * 200 * 4, `present ${frame.present} was kept`);
          // The same rasterizer on both sides: only a rounding in the sine and cosine of the
          // C libraries could move a triangle's edge by a pixel.
          assert.ok(differences.far <= 16,
                    `present ${frame.present}: ${JSON.stringify(differences)}`);
        }
      });
    } finally {
      rmSync(folder, {recursive: true, force: true});
    }
  });

  for (const scale of [1.25, 1.5, 2]) {
    test(`at a device pixel ratio of ${scale} each of the picture's pixels stays a sharp block`,
         async () => {
      await withDemo(1280, 800, {deviceScaleFactor: scale}, async (page, {context}) => {
        // Paused, so that the canvas keeps one picture while it is read and photographed.
        await takeFocusFrom(page, context);
        await page.waitForTimeout(200);
        const shot = (await page.screenshot({scale: 'device'})).toString('base64');
        const result = await page.evaluate(async (png) => {
          const picture = document.querySelector('canvas.demo-picture');
          // Where the picture lies on the device's pixels: its edges lie on them (to the precision
          // of the layout's units, 1/64 of a pixel).
          const ratio = devicePixelRatio, r = picture.getBoundingClientRect();
          const edges = [r.left, r.top, r.right, r.bottom].map((v) => v * ratio);
          const rounded = edges.map(Math.round);
          if (edges.some((v, i) => Math.abs(v - rounded[i]) > 0.05)) {
            return {edges};
          }
          const [left, top, right, bottom] = rounded;
          const source = picture.getContext('2d').getImageData(0, 0, 320, 200).data;
          const image = new Image();
          image.src = `data:image/png;base64,${png}`;
          await image.decode();
          const width = right - left, height = bottom - top;
          const work = document.createElement('canvas');
          work.width = width;
          work.height = height;
          const context = work.getContext('2d');
          context.drawImage(image, -left, -top);
          const shown = context.getImageData(0, 0, width, height).data;
          // Each pixel on the screen has the colour of the picture's pixel under it, or of one
          // beside it where the stretch rounds a boundary the other way: never a blend. (The
          // outermost rows and columns may mix with the frame where the layout's units cannot
          // hold the device's pixel edges exactly.)
          let blended = 0;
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
          return {size: [width, height], blended};
        }, shot);
        assert.deepEqual(result.size, [640 * scale, 400 * scale], JSON.stringify(result));
        assert.equal(result.blended, 0);
      });
    });
  }
});

describe('the keys', () => {
  test('Alt+Enter covers the whole viewport and asks for full screen; again, the window is back',
       async () => {
    await withDemo(1280, 800, {}, async (page) => {
      const framed = await readWindow(page);
      await page.keyboard.press('Alt+Enter');
      await waitForForm(page, 'covers-screen');
      await page.waitForFunction(() => !!document.fullscreenElement, null, {timeout: patience});
      await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 3);
      const full = await readWindow(page);
      const [width, height] = full.viewport;
      assert.equal(full.titleShown, false);
      assert.deepEqual(full.outer, {left: 0, top: 0, width, height});
      assert.deepEqual(full.client, {left: 0, top: 0, width, height});
      assert.deepEqual(full.picture, {left: 0, top: 0, width, height});
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector(
                       '.demo-desktop')).cursor), 'none');

      await page.keyboard.press('Alt+Enter');
      await waitForForm(page, 'framed');
      await page.waitForFunction(() => !document.fullscreenElement, null, {timeout: patience});
      await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 3);
      const back = await readWindow(page);
      assert.deepEqual(back.outer, framed.outer);
      assert.deepEqual(back.client, framed.client);
      assert.deepEqual(back.picture, framed.picture);
    });
  });

  for (const form of ['framed', 'covers-screen']) {
    test(`Escape ends the demo with exit code 0 (${form}), and the page offers to start it again`,
         async () => {
      await withDemo(1024, 768, {}, async (page) => {
        if (form === 'covers-screen') {
          await page.keyboard.press('Alt+Enter');
          await waitForForm(page, form);
        }
        await page.keyboard.press('Escape');
        const end = await waitForEnd(page);
        assert.equal(end.exitCode, 0);
        assert.equal(end.error, null);
        assert.ok(end.visible);
        assert.match(end.text, /\bended\b/);
        assert.match(end.text, /Exit code: 0\b/);
        assert.equal(end.windows, 0);
        assert.equal(await page.evaluate(() => !!document.fullscreenElement), false);

        await page.getByRole('button', {name: 'Start again'}).click();
        await waitForPresents(page, 3);
        const w = await readWindow(page);
        assert.equal(w.form, 'framed');
        assert.deepEqual([w.client.width, w.client.height], [640, 480]);
        assert.equal(await page.evaluate(() => demo.runs), 2);
      });
    });
  }

  test('keys outside the table, composition, auto-repeat and keys held while the focus leaves ' +
       'change nothing', async () => {
    await withDemo(1280, 800, {}, async (page) => {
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
      // Alt goes down, the focus leaves and comes back, and Enter follows without Alt.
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
  test('the browser\'s own action is prevented for the keys the program uses, and no others',
       async () => {
    await withDemo(1280, 800, {}, async (page) => {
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
    await withDemo(1280, 800, {}, async (page) => {
      await page.getByRole('button', {name: 'Close'}).click();
      const end = await waitForEnd(page);
      assert.equal(end.exitCode, 0);
      assert.match(end.text, /\bended\b/);
    });
  });

  test('losing the focus pauses the demo (no presents); regaining it resumes', async () => {
    await withDemo(1280, 800, {}, async (page, {context}) => {
      await takeFocusFrom(page, context);
      // A frame already under way may still be presented.
      await page.waitForTimeout(200);
      assert.equal(await presentsDuring(page, 1000), 0);

      await page.bringToFront();
      await page.waitForFunction(() => document.hasFocus(), null, {timeout: patience});
      await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 20);
      assert.equal(await page.evaluate(() => demo.state), 'running');
    });
  });

  test('a viewport resize is a new resolution: the window is placed again', async () => {
    await withDemo(1280, 800, {}, async (page) => {
      const before = await readWindow(page);
      await page.setViewportSize({width: 1024, height: 768});
      await page.waitForFunction((left) => {
        const r = document.querySelector('.demo-window').getBoundingClientRect();
        return r.left !== left;
      }, before.outer.left, {timeout: patience});
      await waitForPresents(page, (await page.evaluate(() => demo.presents)) + 3);
      const after = await readWindow(page);
      // Centred in the new viewport, with the client size chosen at the start; the screen is
      // tall now, so the picture has its bands.
      assert.equal(after.outer.left, (1024 - after.outer.width) >> 1);
      assert.equal(after.outer.top, (768 - after.outer.height) >> 1);
      assert.deepEqual([after.client.width, after.client.height], [640, 400]);
      const band = Math.trunc(400 / 12);
      assert.deepEqual(after.picture, {left: after.client.left, top: after.client.top + band,
                                       width: 640, height: 400 - 2 * band});

      // A window that covers the screen covers the new one too.
      await page.keyboard.press('Alt+Enter');
      await waitForForm(page, 'covers-screen');
      await page.setViewportSize({width: 800, height: 600});
      await page.waitForFunction(() => {
        const r = document.querySelector('.demo-window').getBoundingClientRect();
        return r.width === innerWidth && r.height === innerHeight;
      }, null, {timeout: patience});
    });
  });

  test('a canvas that cannot be drawn on: the error box in the page, then the end', async () => {
    const noCanvas = () => {
      HTMLCanvasElement.prototype.getContext = () => null;
    };
    await withDemo(1280, 800, {before: noCanvas, presents: 0}, async (page) => {
      const box = page.locator('dialog.demo-message-box');
      await box.waitFor({timeout: patience});
      assert.equal(await box.locator('.demo-message-caption').textContent(), 'DirectX Error');
      assert.equal(await box.locator('.demo-message-text').textContent(),
                   'Couldn`t create direct3d');
      assert.equal(await page.evaluate(() => document.querySelector('dialog').matches(':modal')),
                   true);
      // The box is modal: the program waits for it.
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => demo.state), 'running');
      await box.getByRole('button', {name: 'OK'}).click();
      const end = await waitForEnd(page);
      assert.equal(end.exitCode, 0);
      assert.equal(await page.evaluate(() => demo.presents), 0);
    });
  });

  test('a plain static server is enough: every file comes from the page\'s folder', async () => {
    const requests = [];
    const failures = [];
    const watch = (page) => {
      page.on('request', (request) => requests.push(request.url()));
      page.on('response', (response) => {
        if (response.status() >= 400) {
          failures.push(`${response.status()} ${response.url()}`);
        }
      });
      page.on('requestfailed', (request) => failures.push(request.url()));
    };
    await withDemo(1280, 800, {watch}, async (page) => {
      assert.deepEqual(failures, []);
      const origin = session.server.url;
      assert.deepEqual(requests.filter((url) => !url.startsWith(origin) &&
                                                !url.startsWith('data:')), []);
      const files = requests.map((url) => url.slice(origin.length)).sort();
      assert.deepEqual(files, ['', 'demo.js', 'demo.wasm']);
      assert.equal(await page.evaluate(() => crossOriginIsolated), false);
    });
  });
});

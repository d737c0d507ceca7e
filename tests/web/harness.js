// What the browser tests share: the page served from build-web/ by a plain static server,
// Debian's Chromium driven by playwright-core, and readings of the page's desktop.
import {execFileSync} from 'node:child_process';
import {existsSync} from 'node:fs';
import {dirname, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

import {serve} from './static_server.js';

const here = dirname(fileURLToPath(import.meta.url));
export const repository = resolve(here, '..', '..');
export const webFolder = process.env.DEMO_WEB_DIR || resolve(repository, 'build-web');
export const renderFrame =
    process.env.DEMO_RENDER_FRAME || resolve(repository, 'build', 'tools', 'render-frame');

export const title = 'DirectX Demo (Alt+Enter=Fullscreen)';
// Conditions are awaited this long: the machine may be a loaded 2-core one.
export const patience = 30000;

// The system's Chromium: playwright-core never fetches a browser of its own.
function chromiumPath() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error('no chromium on the PATH: scripts/install-web-deps --tests installs it');
}

export async function startBrowser() {
  if (!existsSync(resolve(webFolder, 'demo.wasm'))) {
    throw new Error(`no web build in ${webFolder}: cmake --preset web && cmake --build --preset web`);
  }
  const server = await serve(webFolder);
  const browser = await chromium.launch({executablePath: chromiumPath()});
  return {
    server,
    browser,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// A fresh page with the demo running in a viewport of the given size. `before` runs in the page
// before any of its scripts, with `beforeArgument`.
// `watch` sees the page before it loads.
export async function openDemo(session, width, height,
                               {before, beforeArgument, watch, presents = 3,
                                deviceScaleFactor = 1} = {}) {
  const context =
      await session.browser.newContext({viewport: {width, height}, deviceScaleFactor});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  if (before) {
    await page.addInitScript(before, beforeArgument);
  }
  watch?.(page);
  await page.goto(session.server.url);
  if (presents > 0) {
    await waitForPresents(page, presents);
  }
  return {context, page, errors};
}

// Takes the focus from the page (headless Chromium tells every page that it has the focus
// unless told otherwise): the demo pauses.
export async function takeFocusFrom(page, context) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setFocusEmulationEnabled', {enabled: false});
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => !document.hasFocus(), null, {timeout: patience});
  return other;
}

export async function waitForPresents(page, count) {
  await page.waitForFunction((n) => window.demo.presents >= n, count, {timeout: patience});
}

// Presents during the next `milliseconds` of the page's own clock.
export async function presentsDuring(page, milliseconds) {
  const first = await page.evaluate(() => window.demo.presents);
  await page.waitForTimeout(milliseconds);
  return (await page.evaluate(() => window.demo.presents)) - first;
}

export async function waitForEnd(page) {
  await page.waitForFunction(() => window.demo.state === 'ended', null, {timeout: patience});
  return page.evaluate(() => ({
    exitCode: window.demo.exitCode,
    error: window.demo.error,
    text: document.getElementById('ended').innerText,
    visible: !document.getElementById('ended').hidden,
    windows: document.querySelectorAll('.demo-window').length,
  }));
}

// The demo's window as the page shows it, in CSS pixels of the viewport.
export async function readWindow(page) {
  return page.evaluate(() => {
    const box = (element) => {
      if (!element) {
        return null;
      }
      const r = element.getBoundingClientRect();
      return {left: r.left, top: r.top, width: r.width, height: r.height};
    };
    const windows = document.querySelectorAll('.demo-window');
    const element = windows[0];
    if (!element) {
      return {count: 0};
    }
    const canvas = element.querySelector('canvas.demo-picture');
    const title = element.querySelector('.demo-title');
    const client = element.querySelector('.demo-client');
    return {
      count: windows.length,
      form: element.dataset.form,
      shown: getComputedStyle(element).display !== 'none',
      outer: box(element),
      client: box(client),
      clientBackground: getComputedStyle(client).backgroundColor,
      titleShown: getComputedStyle(title).display !== 'none',
      titleText: element.querySelector('.demo-title-text').textContent,
      closeButton: !!element.querySelector('.demo-close'),
      picture: box(canvas),
      pictureSize: canvas && [canvas.width, canvas.height],
      imageRendering: canvas && getComputedStyle(canvas).imageRendering,
      fullscreenElement: !!document.fullscreenElement,
      viewport: [innerWidth, innerHeight],
    };
  });
}

// What the browser tests share: the page served from build-web/ by a plain static server,
// Debian's Chromium and Firefox ESR driven by puppeteer-core and WebKitGTK's MiniBrowser by its
// WebDriver, in real windows on a virtual X server with a window manager, and readings of the
// page's desktop.
import {execFileSync} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import puppeteer from 'puppeteer-core';

import {endChild, endGroup, groupsNaming, spawnGroup, track} from './processes.js';
import {serve} from './static_server.js';
import {launchWebKit} from './webdriver.js';

const here = dirname(fileURLToPath(import.meta.url));
export const repository = resolve(here, '..', '..');
export const webFolder = resolve(process.env.DEMO_WEB_DIR || resolve(repository, 'build-web'));
export const renderFrame =
    process.env.DEMO_RENDER_FRAME || resolve(repository, 'build', 'tools', 'render-frame');

export const title = 'DirectX Demo (Alt+Enter=Fullscreen)';
// Conditions are awaited this long: the machine may be a loaded 2-core one.
export const patience = 30000;

// The X server's screen, and the size of a browser's window on it before any viewport is set.
export const screenSize = {width: 1600, height: 1000};
export const windowSize = {width: 1280, height: 800};

// The browsers, as Debian installs them; puppeteer-core never fetches one of its own. WebKit is
// its driver, which starts MiniBrowser. `emulates`: the browser can emulate a device (its pixel
// ratio, touch, a phone's viewport).
export const browsers = {
  chromium: {puppeteerName: 'chrome', variable: 'CHROMIUM', commands: ['chromium'],
             emulates: true},
  firefox: {puppeteerName: 'firefox', variable: 'FIREFOX', commands: ['firefox-esr', 'firefox'],
            emulates: true},
  webkit: {variable: 'WEBKIT_WEBDRIVER', commands: ['WebKitWebDriver'], emulates: false},
};

// The browsers the tests run in: all, or those DEMO_WEB_BROWSERS names (separated by commas).
export const testedBrowsers = process.env.DEMO_WEB_BROWSERS
  ? process.env.DEMO_WEB_BROWSERS.split(',').map((name) => {
    if (!browsers[name]) {
      throw new Error(`DEMO_WEB_BROWSERS: no browser "${name}" (${Object.keys(browsers)})`);
    }
    return name;
  })
  : Object.keys(browsers);

// The browser `name`'s command: its variable in the environment, or the first of its commands on
// the PATH.
export function browserPath(name) {
  const {variable, commands} = browsers[name];
  if (process.env[variable]) {
    return process.env[variable];
  }
  for (const command of commands) {
    try {
      return execFileSync('sh', ['-c', `command -v ${command}`], {encoding: 'utf8'}).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error(`no ${commands.join(' or ')} on the PATH: scripts/install-web-deps --tests ` +
                  'installs it');
}

// Xvfb on a display of its own, its screen (the monitor) `screen` pixels, with openbox managing
// its windows. The display number is drawn from a high range, where other X servers on the
// machine are unlikely (a server in another sandbox, whose lock file this one cannot see, may
// hold a low number: clients would reach it instead); a number that is taken is drawn again.
async function startDisplay(screen) {
  let server, number;
  for (let attempt = 1; !number; attempt++) {
    const wanted = 100 + Math.floor(Math.random() * 900);
    server = spawnGroup('Xvfb', [`:${wanted}`, '-displayfd', '3', '-screen', '0',
                                 `${screen.width}x${screen.height}x24`, '-nolisten', 'tcp'],
                        {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
    let said = '';
    server.stderr.on('data', (data) => { said += data; });
    number = await new Promise((resolvePromise, reject) => {
      let read = '';
      server.stdio[3].on('data', (data) => {
        read += data;
        if (read.includes('\n')) {
          resolvePromise(read.trim());
        }
      });
      server.on('error', (error) => reject(new Error(`Xvfb did not start: ${error.message}`)));
      server.on('exit', (code) => {
        server.untrack?.();
        if (attempt < 5) {
          resolvePromise(null);
        } else {
          reject(new Error(`Xvfb ended with ${code} before it had a display: ${said.trim()}`));
        }
      });
    });
  }
  const display = `:${number}`;
  const env = {...process.env, DISPLAY: display};
  // openbox now and then fails to open a display that has just started ("Failed to open the
  // display"), and takes it when started again.
  for (let attempt = 1; ; attempt++) {
    const manager = await startWindowManager(env);
    if (manager.took) {
      return {env, close: async () => {
        await endChild(manager.child);
        await endChild(server);
      }};
    }
    await endChild(manager.child);
    if (attempt === 3 || !manager.ended) {
      await endChild(server);
      throw new Error(`openbox did not take the display ${display} (${attempt} times): ` +
                      manager.why);
    }
  }
}

// openbox on the display in `env`: {child, took} once it has taken the screen (it has set its
// name on the root window), or {child, ended, why} when it ended first or did not take it in
// time.
async function startWindowManager(env) {
  const child = spawnGroup('openbox', [], {env, stdio: ['ignore', 'ignore', 'pipe']});
  let said = '';
  child.stderr.on('data', (data) => { said += data; });
  const deadline = Date.now() + patience;
  for (;;) {
    if (xCommand(env, 'xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).includes('window id')) {
      return {child, took: true};
    }
    if (child.exitCode !== null) {
      return {child, ended: true, why: `it ended with ${child.exitCode}: ${said.trim()}`};
    }
    if (Date.now() > deadline) {
      return {child, why: `it did not within ${patience} ms: ${said.trim()}`};
    }
    await new Promise((resolvePromise) => setTimeout(resolvePromise, 50));
  }
}

export function xCommand(env, command, args) {
  try {
    return execFileSync(command, args, {env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe']});
  } catch (error) {
    return String(error.stdout || '');
  }
}

// Runs the closing functions in `closers` (the last first), each whatever the others did; throws
// after them what any of them threw.
async function closeAll(closers) {
  const failures = [];
  for (const close of closers.splice(0).reverse()) {
    await close().catch((error) => failures.push(error));
  }
  if (failures.length) {
    throw new AggregateError(failures, failures.map((error) => error.message).join('; '));
  }
}

// Chromium or Firefox through puppeteer-core, with its profile and temporary files in a new
// temporary folder. What closes it goes into `closers` before the launch: it ends the browser's
// whole process group (its page processes too, which puppeteer leaves to end by themselves) and
// removes the folder, also after a launch that failed part-way.
async function launchWithPuppeteer(name, {env, window, closers}) {
  const folder = mkdtempSync(join(tmpdir(), `demo-web-${name}-`));
  const profile = join(folder, 'profile');
  const temporary = join(folder, 'tmp');
  mkdirSync(profile);
  mkdirSync(temporary);
  const remove = () => rmSync(folder, {recursive: true, force: true});
  // The browser's group by its command line, which names the profile: known before the launch
  // has returned.
  const untrack = track({groups: () => groupsNaming(profile), remove});
  let browser;
  closers.push(async () => {
    try {
      await browser?.close();
    } finally {
      for (const group of new Set([browser?.process()?.pid, ...groupsNaming(profile)])) {
        await endGroup(group);
      }
      untrack();
      remove();
    }
  });
  const chromiumArgs = [`--window-size=${window.width},${window.height}`,
                        '--window-position=0,0', '--no-first-run', '--no-default-browser-check',
                        '--password-store=basic'];
  if (process.getuid?.() === 0) {
    chromiumArgs.push('--no-sandbox'); // Chromium's sandbox refuses to run as root
  }
  browser = await puppeteer.launch({
    browser: browsers[name].puppeteerName,
    executablePath: browserPath(name),
    headless: false,
    defaultViewport: null,
    userDataDir: profile,
    // Without the notice that software controls the browser, which takes room from the page
    // even in full screen.
    ignoreDefaultArgs: ['--enable-automation'],
    // processes.js ends the browser on these, with everything else the tests started.
    handleSIGINT: false,
    handleSIGTERM: false,
    handleSIGHUP: false,
    env: {...env, TMPDIR: temporary},
    args: name === 'chromium' ? chromiumArgs
                              : [`--width=${window.width}`, `--height=${window.height}`],
    // No transition and no notice over the page when it enters full screen.
    extraPrefsFirefox: {
      'full-screen-api.transition-duration.enter': '0 0',
      'full-screen-api.transition-duration.leave': '0 0',
      'full-screen-api.warning.timeout': 0,
    },
    protocolTimeout: patience * 2,
  });
  return browser;
}

// One browser, headful on a display of its own (its monitor `screen`, the browser's window
// `window` on it), and the page's server. Its close ends them all, also when one of them fails
// to end; a start that fails part-way ends what it had started.
export async function startBrowser(name, {screen = screenSize, window = windowSize} = {}) {
  if (!existsSync(resolve(webFolder, 'index.html'))) {
    throw new Error(`no web build in ${webFolder}: cmake --preset web && cmake --build --preset web`);
  }
  const closers = [];
  try {
    const display = await startDisplay(screen);
    closers.push(display.close);
    const server = await serve(webFolder);
    closers.push(server.close);
    let browser;
    if (name === 'webkit') {
      // Its launch ends what it started when it fails.
      browser = await launchWebKit({executablePath: browserPath(name), env: display.env,
                                    timeout: patience, ...window});
      closers.push(() => browser.close());
    } else {
      browser = await launchWithPuppeteer(name, {env: display.env, window, closers});
    }
    return {name, server, browser, display, close: () => closeAll(closers)};
  } catch (error) {
    await closeAll(closers).catch(() => {}); // the start's own error says more
    throw error;
  }
}

// The page gets the keyboard's focus as a user gives it: a click into it on the X server, near
// a corner of the viewport, where the desktop has no window, and far enough inside that it misses
// the browser window's resize border. Firefox says where its viewport is on the screen, and an
// emulated one may reach past the window's bottom: the click goes near its top; elsewhere near
// the window's bottom, where the viewport ends. (Firefox starts with the focus in its address
// bar, and a click sent through its driver does not move it.)
export async function clickIntoPage(session, page) {
  if (await page.evaluate(() => document.hasFocus())) {
    return;
  }
  await page.bringToFront();
  const at = await page.evaluate(() => {
    const x = window.mozInnerScreenX ?? (screenX + (outerWidth - innerWidth) / 2);
    const y = window.mozInnerScreenY !== undefined ? mozInnerScreenY + 24
                                                   : screenY + outerHeight - 24;
    return [Math.round(x + 24), Math.round(y)];
  });
  xCommand(session.display.env, 'xdotool', ['mousemove', String(at[0]), String(at[1]), 'click',
                                            '1']);
  await page.waitForFunction(() => document.hasFocus(), {timeout: patience});
}

// A fresh page with the demo running, in a browser context of its own (a new profile's worth of
// storage). With `viewport` ({width, height, deviceScaleFactor, isMobile, hasTouch}) the page is
// shown at that size; without, it has its window's. `before` runs in the page before any of its
// scripts, with `beforeArgument`; `watch` sees the page before it loads. `url` is the server's
// page unless given. The context is closed again when the demo does not open.
export async function openDemo(session, viewport,
                               {before, beforeArgument, watch, url, presents = 3} = {}) {
  const context = await session.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await clickIntoPage(session, page);
    if (viewport) {
      await page.setViewport({deviceScaleFactor: 1, ...viewport});
    }
    url ??= session.server.url;
    if (session.name === 'webkit') {
      // Its driver runs no script before the page's own: the tests' server writes it into the
      // page, with a record of the page's errors, which the driver does not report either.
      const collect = () => {
        window.pageErrors = [];
        addEventListener('error', (event) => window.pageErrors.push(String(event.message)));
        addEventListener('unhandledrejection',
                         (event) => window.pageErrors.push(String(event.reason)));
      };
      const source = `(${collect})();` +
          (before ? `(${before})(${JSON.stringify(beforeArgument ?? null)});` : '');
      if (url.startsWith(session.server.url)) {
        url += session.server.before(source);
      }
      errors.readFromPage = () => page.evaluate(() => window.pageErrors ?? []);
    } else if (before) {
      await page.evaluateOnNewDocument(before, beforeArgument);
    }
    watch?.(page);
    await page.goto(url);
    // A browser may leave the focus elsewhere as the page loads; the user then clicks into it.
    await clickIntoPage(session, page);
    if (presents > 0) {
      await waitForPresents(page, presents);
    }
    return {context, page, errors};
  } catch (error) {
    await context.close().catch(() => {}); // the failure to open says more
    throw error;
  }
}

// The page's errors so far.
export async function pageErrors({errors}) {
  return [...errors.map(String), ...(errors.readFromPage ? await errors.readFromPage() : [])];
}

export async function waitForPresents(page, count) {
  await waitFor(page, (n) => window.demo.presents >= n, count, () =>
      page.evaluate(() => `${window.demo.presents} presents, the demo ${window.demo.state}`));
}

// Waits for `condition` in the page; when it does not come, says what was seen instead.
export async function waitFor(page, condition, argument, seen) {
  try {
    await page.waitForFunction(condition, {timeout: patience, polling: 50}, argument);
  } catch (error) {
    const saw = seen ? await seen().catch((e) => `nothing readable (${e.message})`) : '';
    throw new Error(`waited ${patience} ms for ${condition}${saw ? `; saw ${saw}` : ''}`,
                    {cause: error});
  }
}

// Two of the page's animation frames: the browser has run its rendering steps since, and with
// them the resize events and observers that place the view after a change of size.
export async function afterRendering(page) {
  await page.evaluate(() => new Promise((resolvePromise) => {
    requestAnimationFrame(() => requestAnimationFrame(resolvePromise));
  }));
}

// The program asleep in its wait for input, as an inactive program is: no frames come until the
// page has an event for it.
export async function waitUntilAsleep(page) {
  await waitFor(page, () => window.demo.waiting, undefined, () =>
      page.evaluate(() => `the demo ${window.demo.state}, ${window.demo.presents} presents`));
}

// The page is told that it lost the focus (the way the browser tells it) while it stays shown,
// so that the canvas keeps one picture while it is read and photographed; the note that says the
// demo waits is hidden, so that the picture is seen whole.
export async function pauseShown(page) {
  await page.evaluate(() => {
    document.hasFocus = () => false;
    dispatchEvent(new FocusEvent('blur'));
    document.querySelector('.demo-note').style.visibility = 'hidden';
  });
  await waitUntilAsleep(page);
}

export async function waitForEnd(page) {
  await waitFor(page, () => window.demo.state === 'ended', undefined,
                () => page.evaluate(() => `the demo ${window.demo.state}`));
  return page.evaluate(() => ({
    exitCode: window.demo.exitCode,
    error: window.demo.error,
    text: document.getElementById('ended').innerText,
    visible: !document.getElementById('ended').hidden,
    windows: document.querySelectorAll('.demo-window').length,
  }));
}

export async function waitForForm(page, form) {
  await waitFor(page, (f) => document.querySelector('.demo-window')?.dataset.form === f, form,
                () => page.evaluate(() => document.querySelector('.demo-window')?.dataset.form));
}

// Clicks the element matched by `selector` as a user would, through the browser's input.
export async function click(page, selector) {
  const element = await page.waitForSelector(selector, {timeout: patience});
  await element.click();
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
    const desktop = document.querySelector('.demo-desktop');
    return {
      count: windows.length,
      form: element.dataset.form,
      shown: getComputedStyle(element).display !== 'none',
      outer: box(element),
      client: box(client),
      clientBackground: getComputedStyle(client).backgroundColor,
      titleShown: getComputedStyle(title).display !== 'none',
      title: box(title),
      titleText: element.querySelector('.demo-title-text').textContent,
      close: box(element.querySelector('.demo-close')),
      picture: box(canvas),
      pictureSize: canvas && [canvas.width, canvas.height],
      imageRendering: canvas && getComputedStyle(canvas).imageRendering,
      desktop: box(desktop),
      desktopSize: desktop.dataset.size.split('x').map(Number),
      // The window's rectangles as the window system has them, in desktop pixels.
      outerRect: element.dataset.outer.split(',').map(Number),
      clientRect: element.dataset.client.split(',').map(Number),
      titleFontSize: parseFloat(getComputedStyle(title).fontSize),
      view: box(document.querySelector('.demo-view')),
      fullscreenElement: !!document.fullscreenElement,
      viewport: [innerWidth, innerHeight],
      windowOnScreen: [outerWidth, outerHeight],
      screen: [screen.width, screen.height],
    };
  });
}

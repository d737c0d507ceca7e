// WebKitGTK's MiniBrowser driven by Debian's WebKitWebDriver over W3C WebDriver (plain HTTP: the
// driver has no BiDi), with the part of puppeteer's Page that the browser tests use, so that one
// test body runs in every browser. What WebDriver cannot do (device emulation, a page's requests)
// is said where it is asked for.
import {readdirSync, readFileSync, readlinkSync} from 'node:fs';

import {endChild, spawnGroup} from './processes.js';

// WebDriver's codes for the keys the tests press, by puppeteer's names for them.
const keyCodes = {
  Alt: '\uE00A', AltLeft: '\uE00A', Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004',
  ArrowLeft: '\uE012', ArrowRight: '\uE014', ArrowUp: '\uE013', ArrowDown: '\uE015',
  F5: '\uE035',
};
const keyCode = (name) => keyCodes[name] ?? (/^Key[A-Z]$/.test(name) ? name.slice(3).toLowerCase()
                                             : /^Digit\d$/.test(name) ? name.slice(5) : name);

class WebDriverError extends Error {}

// One WebDriver session: the driver and the MiniBrowser it starts.
class Session {
  constructor(url, id, timeout) {
    this.url = url;
    this.id = id;
    this.timeout = timeout;
  }

  async send(method, path, body) {
    const response = await fetch(`${this.url}/session/${this.id}${path}`, {
      method,
      headers: {'content-type': 'application/json'},
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(this.timeout),
    });
    const {value} = await response.json();
    if (!response.ok) {
      throw new WebDriverError(`WebDriver ${method} ${path}: ${value?.error}: ${value?.message}`);
    }
    return value;
  }
}

// A value of the page, as puppeteer's evaluate gives it: the function's result, awaited.
const evaluateScript = `
  const done = arguments[arguments.length - 1];
  const [source, args] = arguments;
  Promise.resolve().then(() => (0, eval)('(' + source + ')')(...args)).then(
      (value) => done({value: value === undefined ? null : value}),
      (error) => done({error: String(error && error.stack || error)}));`;

class Element {
  constructor(page, reference) {
    this.page = page;
    this.reference = reference;
  }

  async click() {
    await this.page.switchHere();
    const id = Object.values(this.reference)[0];
    await this.page.session.send('POST', `/element/${id}/click`, {});
  }

  // A touch at the element's centre.
  async tap() {
    await this.page.switchHere();
    await this.page.session.send('POST', '/actions', {actions: [{
      type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'},
      actions: [{type: 'pointerMove', origin: this.reference, x: 0, y: 0},
                {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}]}]});
  }
}

// A top-level browsing context (a window of MiniBrowser), as a puppeteer Page.
class Page {
  constructor(browser, handle) {
    this.browser = browser;
    this.session = browser.session;
    this.handle = handle;
    const keys = (actions) => this.input({type: 'key', id: 'keyboard', actions});
    this.keyboard = {
      down: (name) => keys([{type: 'keyDown', value: keyCode(name)}]),
      up: (name) => keys([{type: 'keyUp', value: keyCode(name)}]),
      press: (name) => keys([{type: 'keyDown', value: keyCode(name)},
                             {type: 'keyUp', value: keyCode(name)}]),
    };
    this.touchscreen = {
      tap: (x, y) => this.input({type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'},
                                 actions: [{type: 'pointerMove', origin: 'viewport', x, y},
                                           {type: 'pointerDown', button: 0},
                                           {type: 'pointerUp', button: 0}]}),
    };
  }

  async switchHere() {
    if (this.browser.current !== this.handle) {
      await this.session.send('POST', '/window', {handle: this.handle});
      this.browser.current = this.handle;
    }
  }

  async input(source) {
    await this.switchHere();
    await this.session.send('POST', '/actions', {actions: [source]});
  }

  async evaluate(fn, ...args) {
    await this.switchHere();
    const source = typeof fn === 'function' ? fn.toString() : `() => (${fn})`;
    const result = await this.session.send('POST', '/execute/async',
                                           {script: evaluateScript, args: [source, args]});
    if (result && 'error' in result) {
      throw new Error(`in the page: ${result.error}`);
    }
    return result?.value;
  }

  async waitForFunction(condition, {timeout, polling = 50} = {}, argument) {
    const deadline = Date.now() + timeout;
    for (;;) {
      if (await this.evaluate(condition, argument)) {
        return;
      }
      if (Date.now() > deadline) {
        throw new Error(`waited ${timeout} ms for ${condition}`);
      }
      await new Promise((resolvePromise) => setTimeout(resolvePromise, polling));
    }
  }

  async $(selector) {
    await this.switchHere();
    try {
      return new Element(this, await this.session.send('POST', '/element',
                                                       {using: 'css selector', value: selector}));
    } catch (error) {
      if (error instanceof WebDriverError && /no such element/.test(error.message)) {
        return null;
      }
      throw error;
    }
  }

  async waitForSelector(selector, {timeout}) {
    await this.waitForFunction((s) => !!document.querySelector(s), {timeout}, selector);
    return this.$(selector);
  }

  async goto(url) {
    await this.switchHere();
    await this.session.send('POST', '/url', {url});
  }

  async reload() {
    await this.switchHere();
    await this.session.send('POST', '/refresh', {});
  }

  async bringToFront() {
    this.browser.current = null;
    await this.switchHere();
  }

  async screenshot({encoding} = {}) {
    if (encoding !== 'base64') {
      throw new Error('the WebKit page takes screenshots in base64 only');
    }
    await this.switchHere();
    return this.session.send('GET', '/screenshot');
  }

  // The viewport's size in CSS pixels, by the window's: WebDriver cannot emulate a device.
  async setViewport({width, height, deviceScaleFactor = 1, isMobile, hasTouch}) {
    if (deviceScaleFactor !== 1 || isMobile || hasTouch) {
      throw new Error('WebDriver cannot emulate a device (its pixel ratio, touch or a phone)');
    }
    await this.switchHere();
    for (let attempt = 0; attempt < 3; attempt++) {
      const [innerWidth, innerHeight] = await this.evaluate(() => [innerWidth, innerHeight]);
      if (innerWidth === width && innerHeight === height) {
        return;
      }
      const rect = await this.session.send('GET', '/window/rect');
      await this.session.send('POST', '/window/rect', {
        width: rect.width + width - innerWidth, height: rect.height + height - innerHeight});
    }
  }

  // puppeteer's page events: WebDriver tells of none (the harness collects the page's errors
  // in the page itself).
  on() {}

  // The session's own window stays, blank, for the next page: the session ends with its last.
  async close() {
    if (this.closed) {
      return;
    }
    this.closed = true;
    if (this.handle === this.browser.firstHandle) {
      await this.goto('about:blank');
      this.browser.firstFree = true;
      return;
    }
    await this.switchHere();
    await this.session.send('DELETE', '/window');
    this.browser.current = null;
  }
}

// puppeteer's browser context, as far as the tests need one: the pages it opened, closed with it.
class Context {
  constructor(browser) {
    this.browser = browser;
    this.pages = [];
  }

  async newPage() {
    const page = await this.browser.newPage();
    this.pages.push(page);
    return page;
  }

  // Every page, also when one of them fails to close.
  async close() {
    const failures = [];
    for (const page of this.pages.splice(0)) {
      await page.close().catch((error) => failures.push(error));
    }
    if (failures.length) {
      throw new AggregateError(failures, failures.map((error) => error.message).join('; '));
    }
  }
}

// The port the process `pid` listens on over IPv4 (in /proc/net/tcp, the socket that one of its
// file descriptors is), or null while it listens on none (or has ended).
function listeningPort(pid) {
  const sockets = new Set();
  let fds;
  try {
    fds = readdirSync(`/proc/${pid}/fd`);
  } catch {
    return null;
  }
  for (const fd of fds) {
    try {
      const socket = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (socket) {
        sockets.add(socket[1]);
      }
    } catch {
      // closed while it was read
    }
  }
  for (const line of readFileSync('/proc/net/tcp', 'utf8').trim().split('\n').slice(1)) {
    // local address (hex ip:port), remote address, state (0A: listening), ..., inode
    const [, local, , state, , , , , , inode] = line.trim().split(/\s+/);
    if (state === '0A' && sockets.has(inode)) {
      return parseInt(local.split(':')[1], 16);
    }
  }
  return null;
}

// The driver's port, once it listens: it chooses one that is free itself (--port=0), so that no
// other process can take the port between its choice and the driver's start.
async function driverPort(driver, said, deadline) {
  for (;;) {
    if (driver.exitCode !== null || driver.signalCode !== null) {
      throw new Error(`WebKitWebDriver ended (${driver.exitCode ?? driver.signalCode}) before it ` +
                      `listened: ${said().trim()}`);
    }
    const port = listeningPort(driver.pid);
    if (port) {
      return port;
    }
    if (Date.now() > deadline) {
      throw new Error(`WebKitWebDriver did not listen within the time allowed: ${said().trim()}`);
    }
    await new Promise((resolvePromise) => setTimeout(resolvePromise, 20));
  }
}

// WebKitWebDriver on a port of its own, on the X display in `env`, with one MiniBrowser session.
// The driver leads a process group of its own, with the MiniBrowser and WebKit processes it
// starts: the browser's close ends the whole group, as does a start that fails part-way.
export async function launchWebKit({executablePath, env, timeout, width, height}) {
  const driver = spawnGroup(executablePath, ['--port=0'],
                            {env, stdio: ['ignore', 'ignore', 'pipe']});
  let said = '';
  driver.stderr.on('data', (data) => { said += data; });
  const spawned = new Promise((resolvePromise, reject) => {
    driver.once('spawn', resolvePromise);
    driver.once('error', (error) => {
      reject(new Error(`${executablePath} did not start: ${error.message}`));
    });
  });
  try {
    await spawned;
    const url = `http://127.0.0.1:${await driverPort(driver, () => said, Date.now() + timeout)}`;
    const created = await fetch(`${url}/session`, {
      method: 'POST',
      headers: {'content-type': 'application/json'},
      body: JSON.stringify({capabilities: {alwaysMatch: {
        'webkitgtk:browserOptions': {args: ['--automation']},
        timeouts: {script: timeout * 2, pageLoad: timeout * 2},
      }}}),
      signal: AbortSignal.timeout(timeout),
    }).then((r) => r.json()).catch((error) => {
      throw new Error(`no WebKit session (${error.message}; waited at most ${timeout} ms); the ` +
                      `driver said: ${said.trim()}`);
    });
    if (!created.value?.sessionId) {
      throw new Error(`no WebKit session: ${JSON.stringify(created.value)}`);
    }
    const session = new Session(url, created.value.sessionId, timeout * 4);
    await session.send('POST', '/window/rect', {x: 0, y: 0, width, height});
    const browser = {
      session,
      current: null,
      firstHandle: await session.send('GET', '/window'),
      firstFree: true,
      version: created.value.capabilities.browserVersion,
      driverProcess: driver.pid,
      async newPage() {
        // The window the session opened with while no page has it; else a new window.
        if (this.firstFree) {
          this.firstFree = false;
          return new Page(this, this.firstHandle);
        }
        const {handle} = await session.send('POST', '/window/new', {type: 'window'});
        const page = new Page(this, handle);
        await page.switchHere();
        await session.send('POST', '/window/rect', {x: 0, y: 0, width, height});
        return page;
      },
      async createBrowserContext() {
        return new Context(this);
      },
      // The session ends as the driver ends it (MiniBrowser closes its windows); whatever of
      // the group is left then is ended with it.
      async close() {
        await session.send('DELETE', '').catch(() => {}); // one that does not answer ends too
        await endChild(driver);
      },
    };
    return browser;
  } catch (error) {
    await endChild(driver);
    throw error;
  }
}

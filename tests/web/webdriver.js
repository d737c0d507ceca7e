// WebKitGTK's MiniBrowser driven by Debian's WebKitWebDriver over W3C WebDriver (plain HTTP: the
// driver has no BiDi), with the part of puppeteer's Page that the browser tests use, so that one
// test body runs in every browser. What WebDriver cannot do (device emulation, a page's requests)
// is said where it is asked for.
import {spawn} from 'node:child_process';
import {once} from 'node:events';
import {createServer} from 'node:net';

// WebDriver's codes for the keys the tests press, by puppeteer's names for them.
const keyCodes = {
  Alt: '\uE00A', AltLeft: '\uE00A', Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004',
  ArrowLeft: '\uE012', ArrowRight: '\uE014', ArrowUp: '\uE013', ArrowDown: '\uE015',
  F5: '\uE035',
};
const keyCode = (name) => keyCodes[name] ?? (/^Key[A-Z]$/.test(name) ? name.slice(3).toLowerCase()
                                             : /^Digit\d$/.test(name) ? name.slice(5) : name);

async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const {port} = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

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

  async close() {
    for (const page of this.pages.splice(0)) {
      await page.close();
    }
  }
}

// WebKitWebDriver on a port of its own, on the X display in `env`, with one MiniBrowser session.
export async function launchWebKit({executablePath, env, timeout, width, height}) {
  const port = await freePort();
  const driver = spawn(executablePath, [`--port=${port}`], {env, stdio: ['ignore', 'ignore', 'pipe']});
  let said = '';
  driver.stderr.on('data', (data) => { said += data; });
  const exited = once(driver, 'exit').then(([code]) => {
    throw new Error(`${executablePath} ended with ${code}: ${said.trim()}`);
  });
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + timeout;
  for (;;) {
    const ready = await fetch(`${url}/status`).then((r) => r.json()).then((r) => r.value?.ready,
                                                                          () => false);
    if (ready) {
      break;
    }
    if (Date.now() > deadline) {
      driver.kill();
      throw new Error(`${executablePath} did not answer on port ${port}: ${said.trim()}`);
    }
    await Promise.race([exited, new Promise((resolvePromise) => setTimeout(resolvePromise, 50))]);
  }
  exited.catch(() => {}); // from here on a driver that ends shows as a failed command
  const created = await fetch(`${url}/session`, {
    method: 'POST',
    headers: {'content-type': 'application/json'},
    body: JSON.stringify({capabilities: {alwaysMatch: {
      'webkitgtk:browserOptions': {args: ['--automation']},
      timeouts: {script: timeout * 2, pageLoad: timeout * 2},
    }}}),
  }).then((r) => r.json());
  if (!created.value?.sessionId) {
    driver.kill();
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
    async close() {
      await session.send('DELETE', '').catch(() => {});
      if (driver.exitCode === null) {
        const ended = once(driver, 'exit');
        driver.kill();
        await ended;
      }
    },
  };
  return browser;
}

// Measures the web page against its goals in Debian's Chromium, Firefox ESR and WebKitGTK, headful
// on a virtual 1920x1080 X screen as the tests run them, and prints one table with a column for
// each browser (docs/web.md, "Measurements"). Not a test: timings on a shared machine vary.
//   node measure.js [--browser NAME] [--loads N] [--reloads N] [--restarts N] [--soak SECONDS]
// --loads: cold first loads, each in a browser just started (default 10); --reloads and
// --restarts: reloads of the page and "Start again" after Escape in one browser, counting the
// page's crashes (default 20 and 10); --soak: the page's memory over that long a run (default 0:
// none). Needs build-web/ (the page); with build-web-bench/ (cmake --preset web -B build-web-bench
// -DDEMO_WEB_BENCH=ON) also RenderFrame in WebAssembly, and with build-bench/ (docs/benchmarks.md's
// benchmark build) the native SteadyFrame beside it.
import {execFileSync} from 'node:child_process';
import {existsSync, readFileSync, readdirSync} from 'node:fs';
import {resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

import {browsers, click, clickIntoPage, openDemo, patience, repository, startBrowser, waitFor, waitForEnd,
        waitForPresents, waitUntilAsleep, webFolder} from './harness.js';
import {serve} from './static_server.js';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const chosen = option('--browser') ? [option('--browser')] : Object.keys(browsers);
const loads = Number(option('--loads', 10));
const reloads = Number(option('--reloads', 20));
const restarts = Number(option('--restarts', 10));
const soakSeconds = Number(option('--soak', 0));
const monitor = {width: 1920, height: 1080};

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const seconds = (milliseconds) => new Promise((resolvePromise) => setTimeout(resolvePromise,
                                                                             milliseconds));
// measure -> {goal, values: {browser -> text}}, in the order first measured.
const table = new Map();
const record = (what, browser, value, goal = '') => {
  if (!table.has(what)) {
    table.set(what, {goal, values: {}});
  }
  table.get(what).values[browser] = value;
  console.error(`${browser}: ${what}: ${value}`);
};

const altEnter = async (page) => {
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
};

// Counts, in the page, the pictures that reach the canvas (the page draws the newest present
// once a rendering of the page) and the page's renderings.
const countDrawing = () => {
  window.drawn = 0;
  window.renderings = 0;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...args) {
    window.drawn++;
    return put.apply(this, args);
  };
  const frame = () => {
    window.renderings++;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};

// Presents, pictures drawn and renderings a second, over five seconds of the page's own clock.
const rates = (page) => page.evaluate(async () => {
  const first = [window.demo.presents, window.drawn, window.renderings];
  const start = performance.now();
  await new Promise((resolvePromise) => setTimeout(resolvePromise, 5000));
  const time = (performance.now() - start) / 1000;
  return [window.demo.presents, window.drawn, window.renderings].map((n, i) => (n - first[i]) /
                                                                              time);
});

// Whether a process is one of a browser's page processes: WebKit's web process, Firefox's content
// processes, Chromium's renderers.
function isPageProcess(pid) {
  const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  return name.startsWith('WebKitWebProces') || name.startsWith('Isolated Web') ||
      name.startsWith('Web Content') ||
      readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
}

// The resident memory of the browser's page processes, from /proc, in MB.
function pageProcessMemory(session) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (/^\d+$/.test(entry)) {
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
        parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      } catch {
        // gone meanwhile
      }
    }
  }
  const root = session.browser.driverProcess ?? session.browser.process().pid;
  let total = 0;
  for (const pid of parents.keys()) {
    let up = parents.get(pid);
    while (up > 1 && up !== root) {
      up = parents.get(up);
    }
    try {
      if (up === root && isPageProcess(pid)) {
        total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
      }
    } catch {
      // gone meanwhile
    }
  }
  return total / 1024;
}

const page = readFileSync(resolve(webFolder, 'index.html'));
record(`The page (\`index.html\`, ${(page.length / 1024).toFixed(0)} KB), gzipped`, 'all',
       `${(gzipSync(page, {level: 9}).length / 1024).toFixed(0)} KB`, 'at most 300 KB');

for (const name of chosen) {
  // Cold loads: each in a browser just started with a new profile, so nothing is cached.
  const firsts = [];
  for (let load = 0; load < loads; load++) {
    const session = await startBrowser(name, {screen: monitor});
    try {
      const demo = await openDemo(session, null, {presents: 0});
      await waitFor(demo.page, () => window.demo.firstPicture !== null);
      firsts.push(await demo.page.evaluate(() => window.demo.firstPicture));
    } finally {
      await session.close();
    }
  }
  if (firsts.length) {
    record(`First picture with the torus after navigation start, cold (median of ${loads} new ` +
           'profiles, least-most)', name, `${median(firsts).toFixed(0)} ms ` +
           `(${Math.min(...firsts).toFixed(0)}-${Math.max(...firsts).toFixed(0)})`,
           'at most 100 ms');
  }

  const session = await startBrowser(name, {screen: monitor});
  try {
    const demo = await openDemo(session, null, {presents: 20, before: countDrawing});
    const {page, context} = demo;
    const [presents, drawn, renderings] = await rates(page);
    record('Presents per second, framed (5 s)', name, presents.toFixed(1), 'at least 97');
    await altEnter(page);
    await waitFor(page, () => !!document.fullscreenElement && innerHeight === screen.height);
    const [fullPresents, fullDrawn, fullRenderings] = await rates(page);
    record('Presents per second, full screen at 1920x1080 (5 s)', name, fullPresents.toFixed(1),
           'at least 97');
    record('... pictures reaching the canvas, and the page\'s renderings, per second', name,
           `${drawn.toFixed(0)}, ${renderings.toFixed(0)} framed; ${fullDrawn.toFixed(0)}, ` +
           `${fullRenderings.toFixed(0)} in full screen`);
    await altEnter(page);
    await waitFor(page, () => !document.fullscreenElement);

    // Hidden behind another tab, as a user hides it (WebKit's driver opens a window over it,
    // which a click gives the focus).
    const other = await context.newPage();
    await other.bringToFront();
    await clickIntoPage(session, other);
    await waitUntilAsleep(page);
    const asleep = await page.evaluate(() => window.demo.presents);
    await seconds(5000);
    record('Presents while behind another tab (5 s)', name,
           String((await page.evaluate(() => window.demo.presents)) - asleep), 'none');
    await other.close();
    await page.bringToFront();
    await clickIntoPage(session, page);

    if (name === 'chromium') {
      const cdp = await page.createCDPSession();
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', {interval: 200});
      await cdp.send('Profiler.start');
      await seconds(3000);
      const {profile} = await cdp.send('Profiler.stop');
      const idle = new Set(profile.nodes.filter((n) => n.callFrame.functionName === '(idle)')
                               .map((n) => n.id));
      const busy = 1 - profile.samples.filter((id) => idle.has(id)).length /
                           profile.samples.length;
      record('The page\'s thread busy while framed (CPU profile, 3 s)', name,
             `${(busy * 100).toFixed(0)}%`);
    }

    // Reloads and restarts in the same browser, its cache warm: a crash of the page shows as a
    // failed command, after which the page is opened anew.
    let crashes = 0;
    const reloadFirsts = [];
    let current = demo;
    const reopen = async () => {
      crashes++;
      await current.context.close().catch(() => {});
      current = await openDemo(session, null);
    };
    for (let load = 0; load < reloads; load++) {
      try {
        await current.page.reload();
        await waitFor(current.page, () => window.demo.firstPicture !== null);
        reloadFirsts.push(await current.page.evaluate(() => window.demo.firstPicture));
      } catch {
        await reopen();
      }
    }
    for (let run = 0; run < restarts; run++) {
      try {
        await current.page.keyboard.press('Escape');
        await waitForEnd(current.page);
        await click(current.page, '#restart');
        await waitForPresents(current.page, 20);
      } catch {
        await reopen();
      }
    }
    record(`Page crashes in ${reloads} reloads and ${restarts} restarts`, name, String(crashes),
           'none');
    if (reloadFirsts.length) {
      record(`First picture on a reload (median of ${reloadFirsts.length})`, name,
             `${median(reloadFirsts).toFixed(0)} ms`);
    }

    if (soakSeconds > 0) {
      // The page processes' memory, and in Chromium the page's JavaScript heap after a
      // garbage collection too.
      const memory = async () => {
        const resident = `${pageProcessMemory(session).toFixed(0)} MB`;
        if (name === 'chromium') {
          const cdp = await current.page.createCDPSession();
          await cdp.send('HeapProfiler.enable');
          await cdp.send('HeapProfiler.collectGarbage');
          const {usedSize} = await cdp.send('Runtime.getHeapUsage');
          return `${resident} (JS heap ${(usedSize / 1024).toFixed(0)} KB)`;
        }
        return resident;
      };
      const start = await memory();
      const presentsBefore = await current.page.evaluate(() => window.demo.presents);
      let soakCrash = false;
      try {
        await seconds(soakSeconds * 1000);
        await current.page.evaluate(() => window.demo.presents);
      } catch {
        soakCrash = true;
      }
      const end = soakCrash ? 'the page crashed' : await memory();
      record(`The page processes' memory over ${soakSeconds} s running`, name,
             `${start} -> ${end}`, 'flat within 20 MB');
      if (!soakCrash) {
        const presentsAfter = await current.page.evaluate(() => window.demo.presents);
        record(`Presents per second over the ${soakSeconds} s`, name,
               ((presentsAfter - presentsBefore) / soakSeconds).toFixed(1));
      }
    }
    await current.context.close();

    // RenderFrame in WebAssembly, in its own page.
    const benchFolder = resolve(repository, 'build-web-bench', 'bench');
    if (name === 'chromium' && existsSync(resolve(benchFolder, 'frame-bench.wasm'))) {
      const server = await serve(benchFolder);
      const benchContext = await session.browser.createBrowserContext();
      let wasm;
      try {
        const benchPage = await benchContext.newPage();
        await benchPage.goto(server.url);
        await benchPage.waitForFunction(() => /done/.test(document.body.innerText),
                                        {timeout: patience * 4});
        const text = await benchPage.evaluate(() => document.body.innerText);
        wasm = Number(/median ([\d.]+) us/.exec(text)[1]);
      } finally {
        await benchContext.close();
        await server.close();
      }
      record('RenderFrame in WebAssembly (median of 7 x 1000 frames)', name,
             `${wasm.toFixed(0)} us`);

      const nativeBench = resolve(repository, 'build-bench', 'bench', 'demo-bench');
      if (existsSync(nativeBench)) {
        const json = JSON.parse(execFileSync(nativeBench, [
          '--benchmark_filter=^SteadyFrame$', '--benchmark_repetitions=7',
          '--benchmark_report_aggregates_only=true', '--benchmark_format=json',
        ], {encoding: 'utf8'}));
        const native = json.benchmarks.find((b) => b.aggregate_name === 'median').real_time;
        record('Native SteadyFrame (median of 7), same run', name, `${native.toFixed(0)} us`);
        record('WebAssembly / native', name, `${(wasm / native).toFixed(2)}x`, 'at most 2x');
      }
    }
  } finally {
    await session.close();
  }
}

const columns = ['all', ...chosen].filter((name) => [...table.values()].some((row) =>
  row.values[name] !== undefined));
console.log(`| Measure | ${columns.map((name) => (name === 'all' ? 'The page' : name))
    .join(' | ')} | Goal |`);
console.log(`|---|${columns.map(() => '---|').join('')}---|`);
for (const [what, {goal, values}] of table) {
  console.log(`| ${what} | ${columns.map((name) => values[name] ?? '').join(' | ')} | ${goal} |`);
}

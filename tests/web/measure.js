// Measures the web page against its goals, in Debian's Chromium and Firefox ESR, headful on a
// virtual X server as the tests run them, and prints a table (docs/web.md, "Measurements"). Not a
// test: timings on a shared machine vary.
//   node measure.js [--soak SECONDS] [--browser chromium|firefox]
// Needs build-web/ (the page); with build-web-bench/ (cmake --preset web -B build-web-bench
// -DDEMO_WEB_BENCH=ON) also RenderFrame in WebAssembly, and with build-bench/ (docs/benchmarks.md's
// benchmark build) the native SteadyFrame beside it.
import {execFileSync} from 'node:child_process';
import {existsSync, readFileSync} from 'node:fs';
import {resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

import {browsers, openDemo, patience, repository, startBrowser, waitFor, waitForPresents,
        waitUntilAsleep, webFolder} from './harness.js';
import {serve} from './static_server.js';

const option = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};
const soakSeconds = Number(option('--soak') || 0);
const chosen = option('--browser') ? [option('--browser')] : Object.keys(browsers);

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const rows = [];
const row = (what, value, goal = '') => {
  rows.push([what, value, goal]);
  console.error(`${what}: ${value}`);
};

// The page's own files, gzipped as a static host would send them.
const page = readFileSync(resolve(webFolder, 'index.html'));
row(`The page (\`index.html\`, ${(page.length / 1024).toFixed(0)} KB), gzipped`,
    `${(gzipSync(page, {level: 9}).length / 1024).toFixed(0)} KB`, 'at most 300 KB');

// Presents during the next `milliseconds` of the page's own clock.
const presentsDuring = (page, milliseconds) => page.evaluate(async (ms) => {
  const first = window.demo.presents;
  await new Promise((resolvePromise) => setTimeout(resolvePromise, ms));
  return window.demo.presents - first;
}, milliseconds);

const altEnter = async (page) => {
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
};

for (const name of chosen) {
  // Cold loads: each in a browser just started with a new profile, so nothing is cached.
  const firsts = [], painted = [];
  for (let load = 0; load < 10; load++) {
    const session = await startBrowser(name);
    try {
      const demo = await openDemo(session, null, {
        presents: 1,
        before: () => addEventListener('demo-present', (event) => {
          if (event.detail.count === 1) {
            requestAnimationFrame(() => requestAnimationFrame(() => {
              window.firstPainted = performance.now();
            }));
          }
        }),
      });
      await waitFor(demo.page, () => window.firstPainted);
      firsts.push(await demo.page.evaluate(() => window.demo.firstPresent));
      painted.push(await demo.page.evaluate(() => window.firstPainted));
    } finally {
      await session.close();
    }
  }
  row(`${name}: first present after navigation start, cold (median of 10 new profiles)`,
      `${median(firsts).toFixed(0)} ms (${Math.min(...firsts).toFixed(0)}-` +
      `${Math.max(...firsts).toFixed(0)})`, 'at most 150 ms');
  row(`${name}: ... on the screen, two animation frames later`, `${median(painted).toFixed(0)} ms`);

  const session = await startBrowser(name);
  try {
    // Reloads in the same browser, its cache warm.
    const reloads = [];
    const demo = await openDemo(session, null, {presents: 20});
    const {page, context} = demo;
    for (let load = 0; load < 5; load++) {
      await page.reload();
      await waitForPresents(page, 1);
      reloads.push(await page.evaluate(() => window.demo.firstPresent));
    }
    row(`${name}: first present on a reload (median of 5)`, `${median(reloads).toFixed(0)} ms`);
    await waitForPresents(page, 20);

    row(`${name}: presents per second, framed (5 s)`,
        ((await presentsDuring(page, 5000)) / 5).toFixed(1), 'at least 97');
    await altEnter(page);
    await waitFor(page, () => !!document.fullscreenElement && innerHeight === screen.height);
    row(`${name}: presents per second, full screen (5 s)`,
        ((await presentsDuring(page, 5000)) / 5).toFixed(1), 'at least 97');
    await altEnter(page);
    await waitFor(page, () => !document.fullscreenElement);

    // Hidden behind another tab, as a user hides it.
    const other = await context.newPage();
    await other.bringToFront();
    await waitUntilAsleep(page);
    row(`${name}: presents per second, hidden behind another tab (5 s)`,
        ((await presentsDuring(page, 5000)) / 5).toFixed(1), 'none');
    await other.close();
    await page.bringToFront();
    await waitForPresents(page, (await page.evaluate(() => window.demo.presents)) + 10);

    if (name === 'chromium') {
      const cdp = await page.createCDPSession();
      // The main thread's idle share over `milliseconds`, from a sampling CPU profile.
      const idleDuring = async (milliseconds) => {
        await cdp.send('Profiler.enable');
        await cdp.send('Profiler.setSamplingInterval', {interval: 200});
        await cdp.send('Profiler.start');
        await new Promise((resolvePromise) => setTimeout(resolvePromise, milliseconds));
        const {profile} = await cdp.send('Profiler.stop');
        const idle = new Set(profile.nodes.filter((n) => n.callFrame.functionName === '(idle)')
                                 .map((n) => n.id));
        return profile.samples.filter((id) => idle.has(id)).length / profile.samples.length;
      };
      row(`${name}: main thread busy while framed (CPU profile, 3 s)`,
          `${((1 - await idleDuring(3000)) * 100).toFixed(0)}%`);
      if (soakSeconds > 0) {
        await cdp.send('HeapProfiler.enable');
        const heap = async () => {
          await cdp.send('HeapProfiler.collectGarbage');
          const {usedSize} = await cdp.send('Runtime.getHeapUsage');
          const {nodes, jsEventListeners} = await cdp.send('Memory.getDOMCounters');
          return {usedSize, nodes, jsEventListeners};
        };
        const start = await heap();
        await new Promise((resolvePromise) => setTimeout(resolvePromise, soakSeconds * 1000));
        const end = await heap();
        row(`${name}: memory over ${soakSeconds} s (JS heap after GC, DOM nodes, listeners)`,
            `${(start.usedSize / 1024).toFixed(0)} -> ${(end.usedSize / 1024).toFixed(0)} KB, ` +
            `${start.nodes} -> ${end.nodes}, ${start.jsEventListeners} -> ` +
            `${end.jsEventListeners}`);
      }
    }
    await context.close();

    // RenderFrame in WebAssembly, in its own page.
    const benchFolder = resolve(repository, 'build-web-bench', 'bench');
    if (name === 'chromium' && existsSync(resolve(benchFolder, 'frame-bench.wasm'))) {
      const server = await serve(benchFolder);
      const benchContext = await session.browser.createBrowserContext();
      const benchPage = await benchContext.newPage();
      await benchPage.goto(server.url);
      await benchPage.waitForFunction(() => /done/.test(document.body.innerText),
                                      {timeout: patience * 4});
      const text = await benchPage.evaluate(() => document.body.innerText);
      const wasm = Number(/median ([\d.]+) us/.exec(text)[1]);
      row('RenderFrame in WebAssembly (median of 7 x 1000 frames)', `${wasm.toFixed(0)} us`);
      await benchContext.close();
      await server.close();

      const nativeBench = resolve(repository, 'build-bench', 'bench', 'demo-bench');
      if (existsSync(nativeBench)) {
        const json = JSON.parse(execFileSync(nativeBench, [
          '--benchmark_filter=^SteadyFrame$', '--benchmark_repetitions=7',
          '--benchmark_report_aggregates_only=true', '--benchmark_format=json',
        ], {encoding: 'utf8'}));
        const native = json.benchmarks.find((b) => b.aggregate_name === 'median').real_time;
        row('Native SteadyFrame (median of 7), same run', `${native.toFixed(0)} us`);
        row('WebAssembly / native', `${(wasm / native).toFixed(2)}x`, 'at most 2x');
      }
    }
  } finally {
    await session.close();
  }
}

console.log('| Measure | Value | Goal |\n|---|---|---|');
for (const [what, value, goal] of rows) {
  console.log(`| ${what} | ${value} | ${goal} |`);
}

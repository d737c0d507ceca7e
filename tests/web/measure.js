// Measures the web page against its goals, in Debian's headless Chromium on this machine, and
// prints a table (README, "The web build"). Not a test: timings on a shared machine vary.
//   node measure.js [--soak SECONDS]
// Needs build-web/ (the page); with build-web-bench/ (cmake --preset web -B build-web-bench
// -DDEMO_WEB_BENCH=ON) also RenderFrame in WebAssembly, and with build-bench/ (the README's
// benchmark build) the native SteadyFrame beside it.
import {execFileSync} from 'node:child_process';
import {existsSync, readFileSync} from 'node:fs';
import {resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

import {openDemo, patience, presentsDuring, repository, startBrowser, webFolder,
        waitForPresents} from './harness.js';
import {serve} from './static_server.js';

const soakAt = process.argv.indexOf('--soak');
const soakSeconds = soakAt > 0 ? Number(process.argv[soakAt + 1]) : 0;

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const rows = [];
const row = (what, value, goal = '') => {
  rows.push([what, value, goal]);
  console.error(`${what}: ${value}`);
};

// The page's own files, gzipped as a static host would send them.
let total = 0;
for (const file of ['index.html', 'demo.js', 'demo.wasm']) {
  const bytes = readFileSync(resolve(webFolder, file));
  const zipped = gzipSync(bytes, {level: 9}).length;
  total += zipped;
  row(`${file}`, `${(bytes.length / 1024).toFixed(1)} KB, ${(zipped / 1024).toFixed(1)} KB gzipped`);
}
row('The page\'s files, gzipped', `${(total / 1024).toFixed(1)} KB`, 'at most 300 KB');

const session = await startBrowser();
try {
  // From navigation start to the first present, each load in a fresh context (no cache).
  const firsts = [], painted = [];
  for (let load = 0; load < 10; load++) {
    const demo = await openDemo(session, 1280, 800, {
      presents: 1,
      before: () => addEventListener('demo-present', (event) => {
        if (event.detail.count === 1) {
          requestAnimationFrame(() => requestAnimationFrame(() => {
            window.firstPainted = performance.now();
          }));
        }
      }),
    });
    await demo.page.waitForFunction(() => window.firstPainted, null, {timeout: patience});
    firsts.push(await demo.page.evaluate(() => window.demo.firstPresent));
    painted.push(await demo.page.evaluate(() => window.firstPainted));
    await demo.context.close();
  }
  row('First present after navigation start (median of 10 loads)',
      `${median(firsts).toFixed(0)} ms (range ${Math.min(...firsts).toFixed(0)}-` +
      `${Math.max(...firsts).toFixed(0)})`, 'at most 150 ms');
  row('... and on the screen (two animation frames later)', `${median(painted).toFixed(0)} ms`);

  const demo = await openDemo(session, 1280, 800, {presents: 20});
  const {page, context} = demo;
  const cdp = await context.newCDPSession(page);
  // The main thread's idle share over `milliseconds`, from a sampling CPU profile.
  const idleDuring = async (milliseconds) => {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', {interval: 200});
    await cdp.send('Profiler.start');
    await page.waitForTimeout(milliseconds);
    const {profile} = await cdp.send('Profiler.stop');
    const idle = new Set(profile.nodes.filter((node) => node.callFrame.functionName === '(idle)')
                             .map((node) => node.id));
    return profile.samples.filter((id) => idle.has(id)).length / profile.samples.length;
  };

  // Visible: presents per second, the main thread's busy share and how long a task the page
  // queues waits for its turn.
  const visible = await presentsDuring(page, 5000);
  row('Presents per second, visible (5 s)', (visible / 5).toFixed(1), 'at least 95');
  row('Main thread busy while visible (CPU profile, 3 s)',
      `${((1 - await idleDuring(3000)) * 100).toFixed(0)}%`);
  const delays = await page.evaluate(async () => {
    const waits = [];
    const channel = new MessageChannel();
    for (let i = 0; i < 200; i++) {
      const start = performance.now();
      await new Promise((resolve) => {
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(0);
      });
      waits.push(performance.now() - start);
      await new Promise((resolve) => setTimeout(resolve, 3));
    }
    waits.sort((a, b) => a - b);
    return {median: waits[100], worst: waits[199]};
  });
  row('A task queued by the page waits (median, worst of 200; the clock has 0.1 ms steps)',
      `${delays.median.toFixed(2)} ms, ${delays.worst.toFixed(2)} ms`);

  // Hidden: headless Chromium has no tab that can be hidden, so the page is told so as the
  // browser tells it (visibilityState and its event).
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForTimeout(200);
  const hidden = await presentsDuring(page, 5000);
  row('Presents per second, hidden (5 s)', (hidden / 5).toFixed(1), 'none');
  row('Main thread busy while hidden (CPU profile, 3 s)',
      `${((1 - await idleDuring(3000)) * 100).toFixed(1)}%`);
  await page.evaluate(() => {
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitForPresents(page, (await page.evaluate(() => window.demo.presents)) + 10);

  if (soakSeconds > 0) {
    await cdp.send('HeapProfiler.enable');
    const heap = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      const {usedSize} = await cdp.send('Runtime.getHeapUsage');
      const {nodes, jsEventListeners} = await cdp.send('Memory.getDOMCounters');
      return {usedSize, nodes, jsEventListeners};
    };
    const start = await heap();
    await page.waitForTimeout(soakSeconds * 1000);
    const end = await heap();
    row(`Memory after ${soakSeconds} s (JS heap after GC, DOM nodes, listeners)`,
        `${(start.usedSize / 1024).toFixed(0)} -> ${(end.usedSize / 1024).toFixed(0)} KB, ` +
        `${start.nodes} -> ${end.nodes}, ${start.jsEventListeners} -> ${end.jsEventListeners}`);
  }
  await context.close();

  // RenderFrame in WebAssembly, in its own page.
  const benchFolder = resolve(repository, 'build-web-bench', 'bench');
  if (existsSync(resolve(benchFolder, 'frame-bench.wasm'))) {
    const server = await serve(benchFolder);
    const benchContext = await session.browser.newContext();
    const benchPage = await benchContext.newPage();
    await benchPage.goto(server.url);
    await benchPage.waitForFunction(() => /done/.test(document.body.innerText), null,
                                    {timeout: 120000});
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

console.log('| Measure | Value | Goal |\n|---|---|---|');
for (const [what, value, goal] of rows) {
  console.log(`| ${what} | ${value} | ${goal} |`);
}

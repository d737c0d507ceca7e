// The harness ends what it starts: a closed session leaves no process (browser, page processes,
// driver, X server, window manager) and no temporary folder, also with a page of the demo still
// open, and a WebKit session whose start fails after its driver started leaves none either.
import assert from 'node:assert/strict';
import {randomUUID} from 'node:crypto';
import {existsSync, readdirSync, readFileSync} from 'node:fs';
import {dirname} from 'node:path';
import {test} from 'node:test';

import {browserPath, openDemo, startBrowser, testedBrowsers} from './harness.js';
import {launchWebKit} from './webdriver.js';

// A variable for the environment that only the processes started with it have.
const newMark = () => ({DEMO_TEST_MARK: randomUUID()});

// The running processes whose environment has `mark` in it, as "pid command".
function processesMarked(mark) {
  const wanted = `DEMO_TEST_MARK=${mark.DEMO_TEST_MARK}`;
  const found = [];
  for (const entry of readdirSync('/proc')) {
    try {
      if (/^\d+$/.test(entry) &&
          readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(wanted)) {
        found.push(`${entry} ${readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0]}`);
      }
    } catch {
      // ended while it was read
    }
  }
  return found;
}

for (const name of testedBrowsers) {
  test(`${name}: a closed session leaves no process and no temporary folder, also with a page ` +
       'of the demo open', async () => {
    const mark = newMark();
    // What the session starts inherits the environment.
    Object.assign(process.env, mark);
    let session;
    try {
      session = await startBrowser(name);
    } finally {
      delete process.env.DEMO_TEST_MARK;
    }
    let folder = null;
    try {
      assert.notDeepEqual(processesMarked(mark), [], 'the session\'s processes, found by the mark');
      if (name !== 'webkit') {
        // The profile's folder, from the browser's command line.
        const profile = session.browser.process().spawnargs.find((arg) => /demo-web-/.test(arg));
        folder = dirname(profile.split('=').pop());
        assert.ok(existsSync(folder), folder);
      }
      await openDemo(session, null);
    } finally {
      await session.close();
    }
    assert.deepEqual(processesMarked(mark), [], 'processes left by the closed session');
    assert.ok(!folder || !existsSync(folder), `${folder} left by the closed session`);
  });
}

test('webkit: a session whose start fails after the driver started leaves no driver, ' +
     'MiniBrowser or WebKit process', {skip: !testedBrowsers.includes('webkit')}, async () => {
  const mark = newMark();
  // No X server: MiniBrowser cannot open its window, and no session comes.
  await assert.rejects(launchWebKit({executablePath: browserPath('webkit'),
                                     env: {...process.env, ...mark, DISPLAY: ''},
                                     timeout: 5000, width: 800, height: 600}),
                       /no WebKit session/);
  assert.deepEqual(processesMarked(mark), [], 'processes left by the failed start');
});

// The processes the browser tests start, and their end. Each runs as the leader of a process
// group of its own, so that ending the group ends what it started too (the driver's MiniBrowser,
// a browser's page processes). Groups still alive when the tests' process ends, however it ends
// short of being killed outright (a failed hook, an interrupt, a signal from a runner that gave
// up), are ended then.
import {spawn} from 'node:child_process';
import {readdirSync, readFileSync} from 'node:fs';
import {constants} from 'node:os';

// A process's state and process group, from /proc (throws when it has ended).
function readStat(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // After the command's name, in parentheses: state, parent, process group.
  const [state, , group] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return {state, group: Number(group)};
}

// The tests' own process group, never signalled from here.
const ownGroup = readStat('self').group;

function killGroup(group, signal) {
  if (!group || group === ownGroup) {
    return;
  }
  try {
    process.kill(-group, signal);
  } catch {
    // the group has ended
  }
}

// What was started and is not ended yet: {groups, remove}, where groups() names its process
// groups now (a browser's is known only once it has started) and remove() deletes what it leaves
// on disk.
const started = new Set();

const pause = (milliseconds) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0,
                                             milliseconds);

// Ends everything still started, at once (the process is ending, and can wait for nothing):
// asked to end, as the browsers and X servers then remove their own files, and killed after 5 s.
function endEverythingNow() {
  const entries = [...started];
  started.clear();
  const groups = [...new Set(entries.flatMap((entry) => entry.groups()))];
  for (const group of groups) {
    killGroup(group, 'SIGTERM');
  }
  for (const deadline = Date.now() + 5000; Date.now() < deadline && groups.some(groupRunning);) {
    pause(20);
  }
  for (const group of groups) {
    killGroup(group, 'SIGKILL');
  }
  for (const entry of entries) {
    entry.remove?.();
  }
}

process.on('exit', endEverythingNow);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    endEverythingNow();
    process.exit(128 + constants.signals[signal]);
  });
}

// Until the function returned is called, what `entry` names ({groups, remove}, as in `started`)
// is ended when this process ends.
export function track(entry) {
  started.add(entry);
  return () => started.delete(entry);
}

// `command` as the leader of a new process group, tracked until endChild has ended it.
export function spawnGroup(command, args, options) {
  const child = spawn(command, args, {...options, detached: true});
  if (child.pid) {
    child.untrack = track({groups: () => [child.pid]});
  }
  return child;
}

// The processes running now: [{pid, group, commandLine}]. Zombies, which only wait for their
// parent to collect them, do not run.
function runningProcesses() {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const {state, group} = readStat(entry);
      if (state !== 'Z' && state !== 'X') {
        found.push({pid: Number(entry), group,
                    commandLine: readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')});
      }
    } catch {
      // the process ended while it was read
    }
  }
  return found;
}

// The process groups of the processes with `argument` in their command line.
export function groupsNaming(argument) {
  return [...new Set(runningProcesses()
      .filter(({commandLine}) => commandLine.some((a) => a.includes(argument)))
      .map(({group}) => group))];
}

const groupMembers = (group) => runningProcesses().filter((p) => p.group === group);
const groupRunning = (group) => groupMembers(group).length > 0;

async function untilEnded(group, timeout) {
  const deadline = Date.now() + timeout;
  while (groupRunning(group)) {
    if (Date.now() > deadline) {
      return false;
    }
    await new Promise((resolvePromise) => setTimeout(resolvePromise, 20));
  }
  return true;
}

// Ends every process of the group `group`: asked to (SIGTERM), then killed if some are left after
// `patience` ms. Resolves once none runs.
export async function endGroup(group, patience = 5000) {
  if (!group || group === ownGroup) {
    return;
  }
  killGroup(group, 'SIGTERM');
  if (!(await untilEnded(group, patience))) {
    killGroup(group, 'SIGKILL');
    if (!(await untilEnded(group, patience))) {
      throw new Error(`processes of group ${group} outlived SIGKILL: ` + groupMembers(group)
          .map((p) => `${p.pid} ${p.commandLine[0]}`).join(', '));
    }
  }
}

// Ends `child` (from spawnGroup) and everything it started.
export async function endChild(child) {
  await endGroup(child.pid);
  child.untrack?.();
}

// The browser build's start in each browser (Debian's chromium and firefox-esr, headless, driven by
// the web test's puppeteer-core): the time from the click on the start panel to the first picture
// that is not black, with the steps on the way and the page's own readiness before it, the median
// of RUNS fresh pages each; and what the page transfers, every file raw and gzip -9.
//   node bench/web/first-picture.mjs [--site build-web/site] [--runs 7] [--browsers chromium,firefox]
// Needs `npm ci` in tests/web (make test-web does it). Firefox plays through a PulseAudio null sink
// of its own, as in the web test (without a sound device its audio context never runs).
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const site = resolve(args.site ?? join(root, 'build-web/site'));
const runs = Number(args.runs ?? 7);
const only = args.browsers ? args.browsers.split(',') : null;
const puppeteer = (await import(pathToFileURL(createRequire(join(root, 'tests/web/package.json')).resolve('puppeteer-core')))).default;

// ---- what the page transfers: the files it loads (not the link preview's picture) ----
const loaded = readdirSync(site).filter(f => f !== 'preview.png').sort();
let raw = 0, gz = 0;
for (const f of loaded) {
  const bytes = readFileSync(join(site, f)), z = spawnSync('gzip', ['-9c', join(site, f)], { maxBuffer: 1 << 28 }).stdout.length;
  raw += bytes.length;
  gz += z;
  console.log(`file ${f}: ${bytes.length} bytes, ${z} gzipped`);
}
console.log(`page: ${loaded.length} files, ${raw} bytes, ${gz} gzipped (gzip -9)`);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.ico': 'image/vnd.microsoft.icon' };
const server = await new Promise(ok => {
  const s = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    const file = join(site, path === '/' ? 'index.html' : path);
    if (!file.startsWith(site) || !existsSync(file) || !statSync(file).isFile()) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  s.listen(0, '127.0.0.1', () => ok(s));
});
const base = `http://127.0.0.1:${server.address().port}`;

function onPath(names) {
  for (const dir of (process.env.PATH ?? '').split(':'))
    for (const name of names) if (dir && existsSync(join(dir, name))) return join(dir, name);
  return null;
}
async function poll(what, fn, limitMs = 30000, everyMs = 5) {
  const start = Date.now();
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() - start > limitMs) throw new Error(`timed out waiting for ${what}`);
    await new Promise(ok => setTimeout(ok, everyMs));
  }
}
async function soundServer(dir) {
  const socket = join(dir, 'native');
  const daemon = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '--log-target=stderr', '--log-level=error', '--load=module-null-sink sink_name=qv',
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`],
  { env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir }, stdio: ['ignore', 'ignore', 'inherit'] });
  const exited = new Promise(ok => daemon.once('exit', ok));
  await poll('the sound server', () => existsSync(socket) || daemon.exitCode !== null, 10000, 20);
  return { env: { PULSE_SERVER: `unix:${socket}` }, stop: async () => { daemon.kill(); await exited; rmSync(dir, { recursive: true, force: true }); } };
}

const browsers = [
  {
    name: 'chromium', programs: ['chromium', 'chromium-browser'], sound: false,
    launch: (executablePath, profile) => puppeteer.launch({
      browser: 'chrome', executablePath, headless: true, userDataDir: profile,
      args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
        ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
    }),
  },
  {
    name: 'firefox', programs: ['firefox-esr', 'firefox'], sound: true,
    launch: (executablePath, profile, env) => puppeteer.launch({
      browser: 'firefox', executablePath, headless: true, userDataDir: profile, env: { ...process.env, ...env },
      extraPrefsFirefox: { 'media.cubeb.backend': 'pulse' },
    }),
  },
];

// One start: the page loaded and ready, then the click. Times in ms after the click, taken in the
// page: main's return to the browser (its first wait), the first present, the first present with
// a pixel that is not black, the audio context running (not counted where it does not run within
// 3 s of the picture).
async function oneStart(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 640 });
  await page.goto(base);
  await poll('the page to load', () => page.evaluate(() => document.body.dataset.state === 'ready'));
  // Ready: the time since the navigation began, as the page saw it (polled, to within a few ms);
  // prepared: what the page makes ready for the click while its start panel shows is done (the
  // click comes after it, as a visitor's would after reading the panel).
  const ready = await page.evaluate(() => performance.now());
  const prepares = await page.evaluate(() => typeof Module._qv_web_prepare_step === 'function');
  const prepared = prepares
    ? await poll('the preparation', () => page.evaluate(() => (document.body.dataset.prepared === 'yes' ? performance.now() : 0)))
    : NaN;
  await page.evaluate(() => {
    const t = (window.qvTimes = {});
    window.addEventListener('click', () => { t.click = performance.now(); }, true);
    const callMain = Module.callMain;
    Module.callMain = function () {
      const r = callMain.apply(this, arguments);
      t.mainYield = performance.now();
      return r;
    };
    const present = Module.qvPresent;
    Module.qvPresent = function (pixels) {
      const now = performance.now();
      if (t.present === undefined) t.present = now;
      if (t.picture === undefined) {
        for (let i = 0; i < pixels.length; i += 4) {
          if (pixels[i] | pixels[i + 1] | pixels[i + 2]) { t.picture = now; break; }
        }
      }
      const ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (ctx && t.audio === undefined && !t.watching) {
        t.watching = true;
        if (ctx.state === 'running') t.audio = now;
        else ctx.addEventListener('statechange', () => { if (ctx.state === 'running' && t.audio === undefined) t.audio = performance.now(); });
      }
      return present.apply(this, arguments);
    };
  });
  await page.click('#start');
  await poll('the first picture', () => page.evaluate(() => window.qvTimes.picture !== undefined));
  // The sound may start later than the picture (Firefox's, through its sound server): up to 3 s.
  const t = await poll('the audio context', () => page.evaluate(() => (window.qvTimes.audio !== undefined ? window.qvTimes : null)), 3000)
    .catch(() => page.evaluate(() => window.qvTimes));
  await page.keyboard.press('Escape');
  await poll('the play-again screen', () => page.evaluate(() => document.body.dataset.state === 'ended'), 20000, 50);
  await page.close();
  const after = v => (v === undefined ? NaN : v - t.click);
  return { ready, prepared, mainYield: after(t.mainYield), present: after(t.present), picture: after(t.picture), audio: after(t.audio) };
}

const median = values => {
  const v = values.filter(x => !Number.isNaN(x)).sort((a, b) => a - b);
  return v.length ? v[Math.floor((v.length - 1) / 2)] : NaN;
};
for (const entry of browsers.filter(b => !only || only.includes(b.name))) {
  const executable = onPath(entry.programs);
  if (!executable) { console.log(`${entry.name}: skipped, not on PATH`); continue; }
  const sound = entry.sound && onPath(['pulseaudio']) ? await soundServer(mkdtempSync(join(tmpdir(), 'qv-pulse-'))) : null;
  const profile = mkdtempSync(join(tmpdir(), `qv-bench-${entry.name}-`));
  const browser = await entry.launch(executable, profile, sound ? sound.env : {});
  try {
    await oneStart(browser); // the first page of a fresh browser warms its caches
    const times = [];
    for (let i = 0; i < runs; i++) times.push(await oneStart(browser));
    const m = key => median(times.map(t => t[key])).toFixed(1);
    console.log(`${entry.name}: first picture ${m('picture')} ms after the click (median of ${runs}); ` +
      `main's first wait ${m('mainYield')} ms, first present ${m('present')} ms, audio running ${m('audio')} ms; ` +
      `page ready ${m('ready')} ms after the navigation, prepared ${m('prepared')} ms; ` +
      `load ${loadavg()[0].toFixed(1)}`);
    console.log(`${entry.name}: first picture each run: ${times.map(t => t.picture.toFixed(0)).join(' ')}`);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
    if (sound) await sound.stop();
  }
}
server.close();

// The browser build in each browser of the table below (Debian's chromium and firefox-esr),
// headless, driven with puppeteer-core (chromium over its DevTools protocol, Firefox over WebDriver
// BiDi):
//   node tests/web/test.mjs --site build-web/site --harness build/tools/harness/show_harness
//                           --out build-web/test [--browsers chromium,firefox]
// The start panel must show the photosensitivity warning and the calm choice, the page its
// description, preview and icon. The test mode (?test=SEED: virtual clock, fixed seed) must
// present the very frames the native harness presents for the same seed, keys included, and with
// the calm choice ticked the native --calm frames; embedded in another page's frame it must take
// keys after a click. The real mode must start after the click, show the intro, play sound through
// an AudioWorklet (a ScriptProcessorNode where the browser has no worklet) and end on Escape with
// its folder empty. The page must log no error. Every browser runs the same checks; one that plays
// through a sound server (Firefox) must also be heard on the server's sink, and must run the show
// to its end with no sound device at all. A browser that is not installed is skipped, saying so;
// the run ends with the number of checks each browser ran. Screenshots and the compared frames go
// to a folder per browser in the output folder.
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { inflateSync, deflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const site = resolve(args.site ?? 'build-web/site');
const harness = resolve(args.harness ?? 'build/tools/harness/show_harness');
const out = resolve(args.out ?? 'build-web/test');
const seed = Number(args.seed ?? 7);
const only = args.browsers ? args.browsers.split(',') : null;

// Frames of each scene for the comparison (presents counted from 1, as the harness counts them),
// the scene expected at each, and the key pressed after one of them.
const scenes = { 0: 'SlideStart', 1: 'LogoZoom', 2: 'BallsAppear', 3: 'BackgroundSlide', 4: 'PictureReveal', 5: 'Main', 6: 'Decrunch' };
const checkpoints = [
  [120, 'Decrunch'], [420, 'PictureReveal'], [1000, 'BackgroundSlide'], [1300, 'LogoZoom'], [1600, 'BallsAppear'],
  [2100, 'Main'], [2200, 'Main'],
];
const keyFrame = 2100, tuneKey = '3';
const files = ['topaz.fon', 'MOD01.xm', ...Array.from({ length: 9 }, (_, i) => `MOD${String(i + 2).padStart(2, '0')}.mod`)];

// The browser under test, its screenshot folder and the checks each browser ran and failed.
let current = '', shots = out;
const tally = {};
function check(ok, what, detail = '') {
  const t = (tally[current] ??= { ran: 0, failed: 0 });
  t.ran++;
  if (!ok) t.failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${current}: ${what}${detail ? ': ' + detail : ''}`);
  return ok;
}

// ---- PNG, 8-bit RGB or RGBA, as the harness writes it and as the screenshots are kept ----
function readPng(path) {
  const buf = readFileSync(path);
  let pos = 8, width = 0, height = 0, channels = 3;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0) throw new Error(`${path}: unsupported PNG`);
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat)), stride = width * channels;
  const rgb = Buffer.alloc(width * height * 3), prev = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      row[i] = (line[i] + pred) & 255;
    }
    for (let x = 0; x < width; x++) row.copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3);
    row.copy(prev);
  }
  return { width, height, rgb };
}
function writePng(path, width, height, rgb) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    let c = 0xffffffff;
    for (const b of body) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    const head = Buffer.alloc(4), tail = Buffer.alloc(4);
    head.writeUInt32BE(data.length); tail.writeUInt32BE((c ^ 0xffffffff) >>> 0);
    return Buffer.concat([head, body, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0); ihdr.writeUInt32BE(height, 4); ihdr[8] = 8; ihdr[9] = 2;
  writeFileSync(path, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// ---- the site on 127.0.0.1 ----
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.ico': 'image/vnd.microsoft.icon' };
// /embed.html is not the site's: another page that shows the site's test mode in a frame.
const embedPage = `<!doctype html><html><body style="margin:0"><p id="outside">another page</p>
<iframe id="intro" src="/?test=${seed}" width="700" height="520"></iframe></body></html>`;
function serve(root) {
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (path === '/embed.html') { res.writeHead(200, { 'Content-Type': 'text/html' }); res.end(embedPage); return; }
    const file = join(root, path === '/' ? 'index.html' : path);
    if (!file.startsWith(root) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  return new Promise(ok => server.listen(0, '127.0.0.1', () => ok(server)));
}

function onPath(names) {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    for (const name of names) if (dir && existsSync(join(dir, name))) return join(dir, name);
  }
  return null;
}

// Firefox plays Web Audio only through a sound device: with none (a container, a CI machine) its
// audio context never leaves 'suspended', where headless chromium plays into a device of its own.
// Firefox gets a PulseAudio daemon of the test's own, in a runtime folder of its own, with a null
// sink, as a desktop's sound server would be.
async function startSoundServer(dir) {
  const socket = join(dir, 'native');
  const daemon = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '--log-target=stderr', '--log-level=error', '--load=module-null-sink sink_name=qv',
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`],
  { env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir }, stdio: ['ignore', 'ignore', 'inherit'] });
  const exited = new Promise(ok => daemon.once('exit', ok));
  // Not left running when the test ends early.
  const kill = () => daemon.kill();
  process.once('exit', kill);
  await poll('the sound server', () => existsSync(socket) || daemon.exitCode !== null, 10000, 20);
  if (daemon.exitCode !== null) throw new Error(`pulseaudio exited with status ${daemon.exitCode}`);
  // What the null sink plays for ms milliseconds, as 16-bit stereo at 44.1 kHz, through parec.
  const record = ms => new Promise((ok, fail) => {
    const parec = spawn('parec', ['--raw', '--format=s16le', '--channels=2', '--rate=44100', '-d', 'qv.monitor'],
      { env: { ...process.env, PULSE_SERVER: `unix:${socket}` }, stdio: ['ignore', 'pipe', 'inherit'] });
    const chunks = [];
    parec.stdout.on('data', c => chunks.push(c));
    parec.once('error', fail);
    parec.once('exit', () => ok(Buffer.concat(chunks)));
    setTimeout(() => parec.kill(), ms);
  });
  const stop = async () => {
    process.off('exit', kill);
    daemon.kill();
    await exited;
    rmSync(dir, { recursive: true, force: true });
  };
  return { env: { PULSE_SERVER: `unix:${socket}` }, record, stop };
}

// The browsers: the programs that may start each one, what else it needs, whether it plays
// through a sound server, how it is launched in a fresh profile folder. As root chromium needs
// --no-sandbox; Firefox runs as root as it is.
const browsers = [
  {
    name: 'chromium', programs: ['chromium', 'chromium-browser'], needs: [], soundServer: false,
    launch: (executablePath, profile) => puppeteer.launch({
      browser: 'chrome', executablePath, headless: true, userDataDir: profile,
      args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
        ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
    }),
  },
  {
    name: 'firefox', programs: ['firefox-esr', 'firefox'], needs: ['pulseaudio', 'parec'], soundServer: true,
    // Its sound goes to PulseAudio only, never to a sound card of the machine the test runs on.
    launch: (executablePath, profile, env) => puppeteer.launch({
      browser: 'firefox', executablePath, headless: true, userDataDir: profile, env: { ...process.env, ...env },
      extraPrefsFirefox: { 'media.cubeb.backend': 'pulse' },
    }),
  },
];

async function poll(what, fn, limitMs = 60000, everyMs = 50) {
  const start = Date.now();
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() - start > limitMs) throw new Error(`timed out waiting for ${what}`);
    await new Promise(ok => setTimeout(ok, everyMs));
  }
}

async function canvasRgb(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rgb = new Uint8Array(c.width * c.height * 3);
    for (let i = 0, j = 0; i < d.length; i += 4, j += 3) { rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2]; }
    let s = '';
    for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(b64, 'base64');
}

function openPage(browser, base, errors) {
  return browser.newPage().then(async page => {
    await page.setViewport({ width: 1024, height: 640 });
    page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', e => errors.push(String(e)));
    page.on('requestfailed', r => errors.push(`request failed: ${r.url()}`));
    return page;
  });
}

const folder = page => page.evaluate(() => Module.FS.readdir('/intro').filter(n => n !== '.' && n !== '..').sort());

async function testMode(browser, base) {
  const errors = [];
  const page = await openPage(browser, base, errors);
  await page.goto(`${base}/?test=${seed}`);
  await poll('the page to load', () => page.evaluate(() => document.body.dataset.state === 'ready'));
  await page.click('#start');
  check(await page.evaluate(() => document.getElementById('overlay').classList.contains('hidden')), 'test mode: the start screen goes on the click');

  const reference = join(out, 'native');
  let presents = await page.evaluate(() => Module._qv_web_test_frames(0)), compared = 0;
  for (const [frame, scene] of checkpoints) {
    presents = await page.evaluate(n => Module._qv_web_test_frames(n), frame - presents);
    const state = scenes[await page.evaluate(() => Module._qv_web_test_scene())];
    check(presents === frame && state === scene, `test mode: frame ${frame} shows ${scene}`, `frame ${presents}, ${state}`);
    const rgb = await canvasRgb(page);
    writePng(join(shots, `web-${frame}.png`), 640, 480, rgb);
    const native = readPng(join(reference, `frame-${String(frame).padStart(6, "0")}.png`));
    let differ = 0;
    for (let i = 0; i < rgb.length; i += 3) if (rgb[i] !== native.rgb[i] || rgb[i + 1] !== native.rgb[i + 1] || rgb[i + 2] !== native.rgb[i + 2]) differ++;
    if (check(differ === 0, `test mode: frame ${frame} identical to the native harness's`, differ ? `${differ} pixels differ` : '')) compared++;
    if (frame === checkpoints[0][0]) {
      const there = await folder(page);
      check(JSON.stringify(there) === JSON.stringify([...files].sort()), 'test mode: the eleven files in the in-memory folder', there.join(' '));
    }
    if (frame === keyFrame) {
      const before = await page.evaluate(() => Module._qv_web_test_tune());
      await page.keyboard.press(tuneKey);
      presents = await page.evaluate(() => Module._qv_web_test_frames(1));
      const after = await page.evaluate(() => Module._qv_web_test_tune());
      check(after === Number(tuneKey) && before !== after, `test mode: key ${tuneKey} changes the tune`, `${before} -> ${after}`);
    }
  }
  await page.screenshot({ path: join(shots, 'test-mode-page.png') });

  await page.keyboard.press('Escape');
  await page.evaluate(() => Module._qv_web_test_frames(1000));
  const ended = await page.evaluate(() => Module._qv_web_test_finish_if_ended());
  check(ended === 1, 'test mode: Escape ends the show');
  check((await folder(page)).length === 0, 'test mode: the in-memory folder is empty at the end', (await folder(page)).join(' '));
  check(await page.evaluate(() => document.body.dataset.state === 'ended'), 'test mode: the play-again screen shows');
  check(errors.length === 0, 'test mode: no error in the console', errors.join(' | '));
  await page.close();
  return compared;
}

// The start panel as a visitor first sees it, and what the page tells a site that links to it.
async function startPanel(browser, base) {
  const errors = [];
  const page = await openPage(browser, base, errors);
  await page.goto(base);
  await poll('the page to load', () => page.evaluate(() => document.body.dataset.state === 'ready'));
  const panel = await page.evaluate(() => {
    const shown = el => !!el && el.getBoundingClientRect().height > 0 && getComputedStyle(el).visibility === 'visible';
    const warning = document.getElementById('warning'), calm = document.getElementById('calm');
    const meta = name => (document.querySelector(`meta[name="${name}"], meta[property="${name}"]`) || {}).content || '';
    return {
      warning: shown(warning) ? warning.textContent.replace(/\s+/g, ' ').trim() : '',
      calm: shown(calm) && calm.type === 'checkbox' && !calm.checked,
      calmLabel: calm ? calm.parentElement.textContent.replace(/\s+/g, ' ').trim() : '',
      description: meta('description'), image: meta('og:image'),
      icon: (document.querySelector('link[rel="icon"]') || {}).href || '',
    };
  });
  check(panel.warning === 'Photosensitivity warning: the decrunch at the start flashes full-screen random colours at 60 Hz for 3.6 seconds.',
    'start panel: the photosensitivity warning shows', panel.warning);
  check(panel.calm && /calm/i.test(panel.calmLabel), 'start panel: the calm choice shows, not ticked', panel.calmLabel);
  check(panel.description.length > 50, 'page: a description', panel.description);
  await page.screenshot({ path: join(shots, 'start-panel.png') });
  await page.close();
  // The preview and the icon are made by the build: a 640x480 PNG frame of the show, the window icon.
  const preview = await fetch(new URL(panel.image, base + '/'));
  const png = Buffer.from(await preview.arrayBuffer());
  const size = png.length > 24 && png.readUInt32BE(0) === 0x89504e47 ? `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}` : 'no PNG';
  check(preview.ok && size === '640x480', 'page: the preview image is a 640x480 frame', `${panel.image}: ${preview.status}, ${size}`);
  const icon = await fetch(panel.icon);
  const ico = Buffer.from(await icon.arrayBuffer());
  check(icon.ok && ico.length > 6 && ico.readUInt32LE(0) === 0x00010000, 'page: the favicon is the icon', `${panel.icon}: ${icon.status}, ${ico.length} bytes`);
  check(errors.length === 0, 'start panel: no error in the console', errors.join(' | '));
}

// The calm choice in the test mode: every frame of the first 4 s is the native --calm harness's.
const calmFrames = 240;
async function calmMode(browser, base) {
  const errors = [];
  const page = await openPage(browser, base, errors);
  await page.goto(`${base}/?test=${seed}`);
  await poll('the page to load', () => page.evaluate(() => document.body.dataset.state === 'ready'));
  await page.click('#calm');
  await page.click('#start');
  const reference = join(out, 'native-calm');
  let presents = await page.evaluate(() => Module._qv_web_test_frames(0)), same = 0;
  const differing = [];
  while (presents < calmFrames) {
    presents = await page.evaluate(() => Module._qv_web_test_frames(1));
    const rgb = await canvasRgb(page);
    const native = readPng(join(reference, `frame-${String(presents).padStart(6, '0')}.png`));
    if (rgb.equals(native.rgb)) same++;
    else differing.push(presents);
  }
  check(differing.length === 0 && same > 0, `calm test mode: frames up to ${calmFrames} identical to the native --calm harness's`,
    differing.length ? `frames ${differing.slice(0, 10).join(' ')} differ` : `${same} frames`);
  writePng(join(shots, 'web-calm-120.png'), 640, 480, await canvasRgb(page));
  check(errors.length === 0, 'calm test mode: no error in the console', errors.join(' | '));
  await page.close();
}

// In another page's frame: after a click into the frame the keys reach the program.
async function embedded(browser, base) {
  const errors = [];
  const page = await openPage(browser, base, errors);
  await page.goto(`${base}/embed.html`);
  const frame = await poll('the embedded page', async () => {
    const f = page.frames().find(x => x.url().includes('?test='));
    return f && (await f.evaluate(() => document.body.dataset.state === 'ready')) ? f : null;
  });
  await frame.click('#start');
  await frame.evaluate(() => Module._qv_web_test_frames(10));
  // The visitor goes back to the outer page, then clicks the intro and presses a tune key.
  await page.click('#outside');
  await frame.click('#canvas');
  await page.keyboard.press(tuneKey);
  await frame.evaluate(() => Module._qv_web_test_frames(1));
  const tune = await frame.evaluate(() => Module._qv_web_test_tune());
  check(tune === Number(tuneKey), `embedded: after a click into the frame, key ${tuneKey} picks its tune`, `tune ${tune}`);
  check(errors.length === 0, 'embedded: no error in the console', errors.join(' | '));
  await page.close();
}

// Sound where the browser has no AudioWorklet: the page keeps the ScriptProcessorNode.
async function withoutWorklet(browser, base) {
  const errors = [];
  const page = await openPage(browser, base, errors);
  await page.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; });
  await page.goto(base);
  await poll('the page to load', () => page.evaluate(() => document.body.dataset.state === 'ready'));
  await page.click('#start');
  const path = await poll('the sound path', () => page.evaluate(() => Module.qvAudioPath), 20000);
  check(path === 'script-processor', 'without AudioWorklet: sound through a ScriptProcessorNode', path);
  const peak = await listen(page);
  check(peak >= 0.01, 'without AudioWorklet: the analyser hears sound', `peak ${peak.toFixed(3)}`);
  await page.keyboard.press('Escape');
  await poll('the play-again screen', () => page.evaluate(() => document.body.dataset.state === 'ended'), 20000);
  check(errors.length === 0, 'without AudioWorklet: no error in the console', errors.join(' | '));
  await page.close();
}

// A browser with no sound device: Firefox's audio context then stays suspended for good (its
// resume() never settles). The show must not wait for it: it runs at its pace, and ends on Escape.
async function withoutDevice(browser, base) {
  const errors = [];
  const page = await openPage(browser, base, errors);
  await page.goto(base);
  await poll('the page to load', () => page.evaluate(() => document.body.dataset.state === 'ready'));
  await page.evaluate(() => {
    const present = Module.qvPresent;
    window.qvPresents = 0;
    Module.qvPresent = function () { window.qvPresents++; return present.apply(this, arguments); };
  });
  await page.click('#start');
  await poll('the first frame', () => page.evaluate(() => window.qvPresents > 0), 30000, 5);
  const run = await page.evaluate(async () => {
    const from = window.qvPresents, t0 = performance.now();
    await new Promise(ok => setTimeout(ok, 2000));
    return { fps: (window.qvPresents - from) * 1000 / (performance.now() - t0), state: Module.SDL2.audioContext.state };
  });
  check(run.state !== 'running' && run.fps > 50 && run.fps < 62, 'without a sound device: the show runs at about 60 frames per second, its sound waiting',
    `${run.fps.toFixed(1)} frames/s, audio context ${run.state}`);
  await page.keyboard.press('Escape');
  await poll('the play-again screen', () => page.evaluate(() => document.body.dataset.state === 'ended'), 20000);
  check((await folder(page)).length === 0, 'without a sound device: Escape ends the show, the in-memory folder is empty');
  check(errors.length === 0, 'without a sound device: no error in the console', errors.join(' | '));
  await page.close();
}

// The loudest sample an analyser on the program's sound output hears within 5 s.
function listen(page) {
  return page.evaluate(async () => {
    const ctx = Module.SDL2.audioContext, node = Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode;
    if (!node) return -1;
    const analyser = ctx.createAnalyser();
    analyser.fftSize = 2048;
    node.connect(analyser);
    const data = new Float32Array(analyser.fftSize);
    let peak = 0;
    for (let i = 0; i < 100 && peak < 0.01; i++) {
      await new Promise(ok => setTimeout(ok, 50));
      analyser.getFloatTimeDomainData(data);
      for (const v of data) peak = Math.max(peak, Math.abs(v));
    }
    return peak;
  });
}

async function realMode(browser, base, sound) {
  const errors = [];
  const page = await openPage(browser, base, errors);
  const loadStart = Date.now();
  await page.goto(base);
  await poll('the page to load', () => page.evaluate(() => document.body.dataset.state === 'ready'));
  const readyMs = Date.now() - loadStart;
  await page.screenshot({ path: join(shots, 'start-screen.png') });
  // Counts the frames the canvas shows.
  await page.evaluate(() => {
    const present = Module.qvPresent;
    window.qvPresents = 0;
    Module.qvPresent = function () { window.qvPresents++; return present.apply(this, arguments); };
  });
  const clickAt = Date.now();
  await page.click('#start');
  await poll('the first frame', () => page.evaluate(() => window.qvPresents > 0), 30000, 5);
  const firstFrameMs = Date.now() - clickAt;
  const there = await folder(page);
  check(JSON.stringify(there) === JSON.stringify([...files].sort()), 'real mode: the eleven files in the in-memory folder', there.join(' '));

  // The decrunch bands first: the canvas holds several distinct colours.
  await new Promise(ok => setTimeout(ok, 1000));
  await page.screenshot({ path: join(shots, 'real-decrunch.png') });
  const colours = new Set();
  const rgb = await canvasRgb(page);
  for (let i = 0; i < rgb.length; i += 3 * 97) colours.add(rgb.readUIntBE(i, 3));
  check(colours.size >= 4, 'real mode: the canvas shows the decrunch bands', `${colours.size} colours sampled`);

  // Firefox's context runs once its sound server's stream has started, up to a few seconds after
  // the click on a loaded machine; chromium's runs at once.
  const audioState = () => page.evaluate(() => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    return ctx ? { state: ctx.state, rate: ctx.sampleRate } : null;
  });
  const audio = await poll('the audio context', async () => {
    const a = await audioState();
    return a && a.state === 'running' ? a : null;
  }, 10000).catch(audioState);
  check(audio && audio.state === 'running', 'real mode: the Web Audio context runs', JSON.stringify(audio));
  const path = await poll('the sound path', () => page.evaluate(() => Module.qvAudioPath), 20000);
  check(path === 'worklet', 'real mode: sound through an AudioWorklet', path);
  const peak = await listen(page);
  check(peak >= 0.01, 'real mode: the analyser hears sound', `peak ${peak.toFixed(3)}`);
  if (sound) {
    // The browser's sound reaches the device: the sink's monitor hears it too.
    const pcm = await sound.record(1500);
    let loudest = 0;
    for (let i = 0; i + 1 < pcm.length; i += 2) loudest = Math.max(loudest, Math.abs(pcm.readInt16LE(i)) / 32768);
    check(pcm.length > 44100 * 4 * 0.5 && loudest >= 0.01, 'real mode: the sound server plays the sound',
      `${(pcm.length / 4 / 44100).toFixed(2)} s recorded, peak ${loudest.toFixed(3)}`);
  }

  const fps = await page.evaluate(async () => {
    const from = window.qvPresents, t0 = performance.now();
    await new Promise(ok => setTimeout(ok, 3000));
    return (window.qvPresents - from) * 1000 / (performance.now() - t0);
  });
  check(fps > 50 && fps < 62, 'real mode: about 60 frames per second', fps.toFixed(1));
  const size = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { w: r.width, h: r.height, x: r.left, y: r.top };
  });
  check(Math.abs(size.w / size.h - 4 / 3) < 0.01 && size.h === 640, 'real mode: the canvas fills the window with its aspect kept', JSON.stringify(size));
  await page.screenshot({ path: join(shots, 'real-running.png') });

  await page.keyboard.press('Escape');
  await poll('the play-again screen', () => page.evaluate(() => document.body.dataset.state === 'ended'), 20000);
  check((await folder(page)).length === 0, 'real mode: Escape ends the show, the in-memory folder is empty');
  await page.screenshot({ path: join(shots, 'play-again.png') });
  check(errors.length === 0, 'real mode: no error in the console', errors.join(' | '));
  await page.close();
  return { readyMs, firstFrameMs, fps, audio };
}

mkdirSync(out, { recursive: true });
// The native frames for the same seed and key.
const reference = join(out, 'native');
rmSync(reference, { recursive: true, force: true });
mkdirSync(reference, { recursive: true });
const last = checkpoints[checkpoints.length - 1][0];
const run = spawnSync(harness, ['--frames', String(last), '--seed', String(seed), '--out', reference, '--no-sprites',
  '--png-at', checkpoints.map(c => c[0]).join(','), '--key', `${keyFrame}:${tuneKey}`], { cwd: reference, encoding: 'utf8' });
if (run.status !== 0) { console.error(run.stderr); process.exit(1); }
const calmReference = join(out, 'native-calm');
rmSync(calmReference, { recursive: true, force: true });
mkdirSync(calmReference, { recursive: true });
const calmRun = spawnSync(harness, ['--frames', String(calmFrames), '--seed', String(seed), '--out', calmReference, '--calm',
  '--png-at', `1-${calmFrames}`], { cwd: calmReference, encoding: 'utf8' });
if (calmRun.status !== 0) { console.error(calmRun.stderr); process.exit(1); }

// Runs fn with the browser started in a fresh profile folder, closed and removed after.
async function withBrowser(entry, executable, env, fn) {
  const profile = mkdtempSync(join(tmpdir(), `qv-${entry.name}-`));
  let browser = null;
  try {
    browser = await entry.launch(executable, profile, env);
    return await fn(browser);
  } finally {
    if (browser) await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}`;
const summary = [];
for (const entry of browsers.filter(b => !only || only.includes(b.name))) {
  current = entry.name;
  const executable = onPath(entry.programs), missing = entry.needs.filter(n => !onPath([n]));
  if (!executable || missing.length) {
    const what = executable ? missing.join(', ') : entry.programs.join(' or ');
    summary.push(`${entry.name}: skipped, ${what} not on PATH (tools/install-deps.sh web installs it)`);
    continue;
  }
  shots = join(out, entry.name);
  mkdirSync(shots, { recursive: true });
  let figures = null;
  try {
    const sound = entry.soundServer ? await startSoundServer(mkdtempSync(join(tmpdir(), 'qv-pulse-'))) : null;
    try {
      await withBrowser(entry, executable, sound ? sound.env : {}, async browser => {
        console.log(`# ${await browser.version()}, ${base}`);
        await startPanel(browser, base);
        await testMode(browser, base);
        await calmMode(browser, base);
        await embedded(browser, base);
        figures = await realMode(browser, base, sound);
        await withoutWorklet(browser, base);
      });
    } finally {
      if (sound) await sound.stop();
    }
    // A browser that plays through a sound server runs once more without one (its socket names a
    // file that is not there): a machine with no sound device. Headless chromium always has its own.
    if (entry.soundServer) await withBrowser(entry, executable, { PULSE_SERVER: `unix:${join(out, 'no-sound-server')}` }, b => withoutDevice(b, base));
  } catch (e) {
    check(false, 'the browser test ran to its end', e.stack);
  }
  if (figures) console.log(`# ${entry.name}: page ready ${figures.readyMs} ms after the navigation; first frame ${figures.firstFrameMs} ms after the click; ${figures.fps.toFixed(1)} frames/s; audio ${figures.audio.rate} Hz`);
  const t = tally[entry.name];
  summary.push(`${entry.name}: ${t.ran} checks, ${t.failed ? `${t.failed} failed` : 'all passed'}`);
}
server.close();
for (const line of summary) console.log(`# ${line}`);
const ran = Object.keys(tally).length, failed = Object.values(tally).reduce((n, t) => n + t.failed, 0);
if (!ran) console.log('no browser to test: install chromium or firefox-esr (tools/install-deps.sh web)');
else console.log(failed ? `${failed} check(s) failed; screenshots in ${out}` : `all checks passed; screenshots in ${out}`);
process.exit(failed || !ran ? 1 : 0);

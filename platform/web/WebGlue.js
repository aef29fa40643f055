// The page side of the browser backend (linked in front of the program's JavaScript): the canvas,
// the queue of keys and focus changes, and the waits that hand control back to the browser.
(function () {
  'use strict';
  var params = new URLSearchParams(typeof location === 'undefined' ? '' : location.search);
  // ?test=SEED: the virtual clock with a fixed seed; the page then drives the frames.
  if (params.has('test')) Module.qvTestSeed = (parseInt(params.get('test'), 10) >>> 0) || 1;

  // The program draws on its 640 by 480 canvas. Where the page has a screen canvas too
  // (Module.qvScreen), the picture is shown there, copied at the size the page set for it (a whole
  // multiple of the frame, without smoothing: the page's scaling rule decides the rest).
  var canvas = null, context = null, image = null, screenContext = null;
  function canvasContext() {
    if (!context) {
      canvas = Module.canvas || document.getElementById('canvas');
      context = canvas.getContext('2d', { alpha: false });
      if (Module.qvScreen) screenContext = Module.qvScreen.getContext('2d', { alpha: false });
    }
    return context;
  }
  Module.qvCopyToScreen = function () {
    canvasContext();
    if (!screenContext) return;
    var screen = Module.qvScreen;
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(canvas, 0, 0, screen.width, screen.height);
  };

  Module.qvPresent = function (pixels, width, height) {
    var ctx = canvasContext();
    if (!image || image.width !== width || image.height !== height) image = ctx.createImageData(width, height);
    image.data.set(pixels);
    ctx.putImageData(image, 0, 0);
    Module.qvCopyToScreen();
  };
  Module.qvPaint = function (r, g, b) {
    var ctx = canvasContext();
    ctx.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    Module.qvCopyToScreen();
  };
  Module.qvShowCanvas = function (visible) {
    canvasContext();
    canvas.style.visibility = visible ? 'visible' : 'hidden';
    if (Module.qvScreen) Module.qvScreen.style.visibility = canvas.style.visibility;
  };
  Module.qvShowCursor = function (visible) { canvasContext(); canvas.style.cursor = visible ? 'default' : 'none'; };
  Module.qvMessageBox = function (text, caption, stop) {
    (stop ? console.warn : console.log)(caption + ': ' + text);
    if (Module.onMessageBox) Module.onMessageBox(text, caption, stop);
  };
  Module.qvEnded = function (code) { if (Module.onShowEnded) Module.onShowEnded(code); };

  // ---- input: the kinds as the program's canvas numbers them ----
  var Char = 0, FocusGained = 1, FocusLost = 2, Hidden = 3, Shown = 4;
  var queue = [];
  var eventWaker = null;
  function post(kind, ch) {
    queue.push(kind * 256 + (ch || 0));
    if (eventWaker) eventWaker();
  }
  Module.qvNextEvent = function () { return queue.length ? queue.shift() : -1; };
  Module.qvEventsWaiting = function () { return queue.length > 0; };
  // The page decides when keys count (not over its start screen); true when the key was taken.
  Module.qvPostKey = function (event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return false;
    var named = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };
    var code = named[event.key];
    if (code === undefined && event.key.length === 1) code = event.key.charCodeAt(0);
    if (code === undefined || code > 255) return false;
    post(Char, code);
    return true;
  };

  // ---- time ----
  // The display's frame interval, measured while the page is shown.
  var frameMs = 1000 / 60, lastFrame = 0;
  function measure(t) {
    if (lastFrame) {
      var d = t - lastFrame;
      if (d > 2 && d < 100) frameMs += (d - frameMs) * 0.05;
    }
    lastFrame = t;
    requestAnimationFrame(measure);
  }
  if (typeof requestAnimationFrame !== 'undefined') requestAnimationFrame(measure);

  var frameWaker = null;
  // Wakes the program at wakeMs: with onFrame on the animation frame nearest that time (the
  // picture goes out with the display's next refresh), else on a timer. A hidden page has no
  // animation frames, so there the timer serves.
  Module.qvWait = function (wakeMs, onFrame, wakeUp) {
    if (!onFrame || document.hidden) {
      setTimeout(wakeUp, Math.max(0, wakeMs - performance.now()));
      return;
    }
    var done = false;
    function wake() { if (!done) { done = true; frameWaker = null; wakeUp(); } }
    frameWaker = wake;
    function frame() {
      if (done) return;
      if (wakeMs - performance.now() <= frameMs / 2) wake(); else requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  };
  Module.qvWaitEvent = function (wakeMs, wakeUp) {
    var done = false;
    function wake() { if (!done) { done = true; eventWaker = null; clearTimeout(timer); wakeUp(); } }
    var timer = setTimeout(wake, Math.max(0, wakeMs - performance.now()));
    eventWaker = wake;
  };

  // A page in the background is a window that lost the focus; the test mode ignores both, its
  // frames depend on nothing but the keys.
  if (Module.qvTestSeed === undefined && typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function () {
      if (document.hidden) {
        post(Hidden);
        if (frameWaker) frameWaker(); // no more animation frames: let the program see it now
      } else {
        post(Shown);
        if (document.hasFocus()) post(FocusGained);
      }
    });
    window.addEventListener('blur', function () { post(FocusLost); });
    window.addEventListener('focus', function () { post(FocusGained); });
  }
})();

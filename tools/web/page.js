// The page around the program: the start screen (browsers allow sound only after a gesture), the
// play-again screen, full screen, the keys, and the audio context resumed on every gesture.
'use strict';
var Module = (function () {
  var overlay = document.getElementById('overlay');
  var status = document.getElementById('status');
  var start = document.getElementById('start');
  var canvas = document.getElementById('canvas');
  var running = false;
  var testMode = new URLSearchParams(location.search).has('test');

  function resumeAudio() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(function () {});
  }
  function begin() {
    if (running) return;
    running = true;
    overlay.classList.add('hidden');
    canvas.focus();
    // Runs up to the program's first wait, still inside the click: the sound device opens here.
    Module.callMain([]);
    resumeAudio();
  }

  start.addEventListener('click', begin);
  document.getElementById('fullscreen').addEventListener('click', function (e) {
    toggleFullscreen();
    e.currentTarget.blur();
  });
  window.addEventListener('pointerdown', resumeAudio);
  window.addEventListener('keydown', function (e) {
    resumeAudio();
    if (e.key === 'f' || e.key === 'F') {
      if (!e.ctrlKey && !e.metaKey && !e.altKey) { toggleFullscreen(); e.preventDefault(); }
      return;
    }
    if (!running) {
      if (e.key === 'Enter' && !start.disabled) { begin(); e.preventDefault(); }
      return;
    }
    if (Module.qvPostKey(e)) e.preventDefault();
  });

  return {
    canvas: canvas,
    noInitialRun: true,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      status.textContent = testMode ? 'Test mode' : 'A music intro. Sound on!';
      start.disabled = false;
      document.body.dataset.state = 'ready';
    },
    onShowEnded: function () {
      running = false;
      status.textContent = 'The show has ended.';
      start.textContent = 'Play again';
      overlay.classList.remove('hidden');
      if (document.fullscreenElement) document.exitFullscreen();
      document.body.dataset.state = 'ended';
      start.focus();
    },
    onMessageBox: function (text, caption) {
      status.textContent = caption + ': ' + text;
    },
  };
})();

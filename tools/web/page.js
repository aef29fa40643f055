// The page around the program: the start screen (browsers allow sound only after a gesture) with
// the photosensitivity warning and the calm choice, the play-again screen, full screen, the keys
// (also when the page is embedded in another one's frame), and the sound: an audio context resumed
// on every gesture, played through an AudioWorklet where the browser can run one.
'use strict';
var Module = (function () {
  var overlay = document.getElementById('overlay');
  var status = document.getElementById('status');
  var start = document.getElementById('start');
  var canvas = document.getElementById('canvas');
  var screen = document.getElementById('screen');
  var calm = document.getElementById('calm');
  var running = false;
  var params = new URLSearchParams(location.search);
  var testMode = params.has('test');
  // ?calm ticks the calm choice, for links that want it.
  if (params.has('calm')) calm.checked = true;

  // The picture's size by the desktop's rule, ?scale=fit (the default) or ?scale=integer. Fit: as
  // large as the window allows with the aspect kept, sharp: the screen canvas holds the frame
  // grown by the next whole number (copied without smoothing), which the browser smooths down
  // once to the size shown. Integer: the largest whole multiple of 640x480 in device pixels, shown
  // pixel for pixel (a window smaller than the frame gets it shrunk). The program's own canvas
  // lies over the screen, transparent, with the same size: it takes the clicks and the focus.
  var integer = params.get('scale') === 'integer';
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var w = Math.min(window.innerWidth, window.innerHeight * 4 / 3), h = w * 3 / 4, grown = 1;
    var whole = Math.floor(Math.min(w * ratio / 640, h * ratio / 480) + 1e-6);
    if (integer && whole >= 1) {
      grown = whole;
      w = 640 * whole / ratio;
      h = 480 * whole / ratio;
    } else {
      grown = Math.max(1, Math.ceil(w * ratio / 640 - 1e-6));
    }
    [canvas, screen].forEach(function (c) { c.style.width = w + 'px'; c.style.height = h + 'px'; });
    screen.classList.toggle('exact', integer && whole >= 1);
    if (screen.width !== 640 * grown) {
      screen.width = 640 * grown;
      screen.height = 480 * grown;
      // (Not yet at the first layout: the module is being made.)
      if (typeof Module !== 'undefined' && Module.qvCopyToScreen) Module.qvCopyToScreen();
    }
  }
  layout();
  window.addEventListener('resize', layout);

  // The mixer's output goes to the audio context through a node that asks it for blocks as the
  // program's SDL layer asks a ScriptProcessorNode (onaudioprocess with an output buffer). With an
  // AudioWorklet the blocks are made on this thread when the audio thread asks for them, and played
  // there; where the worklet cannot load (no AudioWorklet, an insecure page) the same node becomes
  // a ScriptProcessorNode. Module.qvAudioPath says which one plays.
  function workletOutput(ctx) {
    if (typeof AudioWorkletNode === 'undefined' || !ctx.audioWorklet) {
      Module.qvAudioPath = 'script-processor';
      return;
    }
    var loading = ctx.audioWorklet.addModule('audio-worklet.js');
    var scriptProcessor = ctx.createScriptProcessor.bind(ctx);
    ctx.createScriptProcessor = function (frames, inputs, channels) {
      var output = { onaudioprocess: null, node: null, targets: [], closed: false };
      var data = [];
      for (var c = 0; c < channels; c++) data.push(new Float32Array(frames));
      var buffer = {
        numberOfChannels: channels, length: frames, sampleRate: ctx.sampleRate,
        getChannelData: function (c) { return data[c]; },
      };
      function attach(node) {
        output.node = node;
        output.targets.forEach(function (t) { node.connect(t); });
      }
      loading.then(function () {
        if (output.closed) return;
        var node = new AudioWorkletNode(ctx, 'qv-output', {
          numberOfInputs: 0, outputChannelCount: [channels], processorOptions: { frames: frames },
        });
        node.port.onmessage = function (e) {
          for (var i = 0; i < e.data && output.onaudioprocess && !output.closed; i++) {
            output.onaudioprocess({ outputBuffer: buffer });
            var block = data.map(function (d) { return d.slice(); });
            node.port.postMessage(block, block.map(function (b) { return b.buffer; }));
          }
        };
        Module.qvAudioPath = 'worklet';
        attach(node);
      }, function (e) {
        if (output.closed) return;
        console.warn('AudioWorklet unavailable (' + e + '); sound through a ScriptProcessorNode');
        var node = scriptProcessor(frames, inputs, channels);
        node.onaudioprocess = function (ev) { if (output.onaudioprocess) output.onaudioprocess(ev); };
        Module.qvAudioPath = 'script-processor';
        attach(node);
      });
      output.connect = function (target) {
        output.targets.push(target);
        if (output.node) output.node.connect(target);
        return target;
      };
      output.disconnect = function () {
        output.closed = true;
        output.targets = [];
        if (output.node) {
          output.node.disconnect();
          if (output.node.port) output.node.port.postMessage('stop');
        }
      };
      return output;
    };
  }
  // The program's SDL layer takes the context the page made (Module.SDL2.audioContext) and closes
  // it at the end. Each start has a new one, made while the start panel shows (a browser keeps it
  // suspended until a gesture, and making it and loading its worklet take a while) and resumed by
  // the click that allows its sound.
  function makeAudioContext() {
    if (testMode || (Module.SDL2 && Module.SDL2.audioContext)) return;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    var ctx = new Context();
    workletOutput(ctx);
    Module.SDL2 = Module.SDL2 || {};
    Module.SDL2.audioContext = ctx;
  }

  function resumeAudio() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(function () {});
  }
  // What the click would otherwise wait for is made while the start panel shows, a piece at a
  // time so that the page stays responsive: the media unpacked, then the audio context. A click
  // that comes first gets the rest done at once.
  var prepared = false;
  function prepareStep() {
    if (prepared) return;
    if (!Module._qv_web_prepare_step()) {
      setTimeout(prepareStep, 0);
      return;
    }
    prepared = true;
    makeAudioContext();
    document.body.dataset.prepared = 'yes';
  }
  function prepareNow() {
    if (!prepared) {
      Module._qv_web_prepare();
      prepared = true;
      document.body.dataset.prepared = 'yes';
    }
    makeAudioContext();
  }
  function begin() {
    if (running) return;
    running = true;
    Module.qvCalm = calm.checked;
    overlay.classList.add('hidden');
    window.focus();
    canvas.focus();
    prepareNow();
    resumeAudio();
    // Runs up to the program's first wait, still inside the click: the sound device opens here.
    Module.callMain([]);
  }

  start.addEventListener('click', begin);
  document.getElementById('fullscreen').addEventListener('click', function (e) {
    toggleFullscreen();
    e.currentTarget.blur();
  });
  // In another page's frame the keys come only while this page has the focus: a click on it
  // takes the focus back.
  window.addEventListener('pointerdown', function () {
    resumeAudio();
    if (running) { window.focus(); canvas.focus(); }
  });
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
    qvScreen: screen,
    noInitialRun: true,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      setTimeout(prepareStep, 0);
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
      makeAudioContext(); // for the next start
    },
    onMessageBox: function (text, caption) {
      status.textContent = caption + ': ' + text;
    },
  };
})();

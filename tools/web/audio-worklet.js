// The page's sound output on the audio thread: plays the blocks the mixer made on the page's thread,
// in order, and asks for more while fewer than two blocks are waiting (silence if they come late).
'use strict';
class QvOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.frames = options.processorOptions.frames;
    this.queue = [];
    this.offset = 0;
    this.queued = 0;
    this.asked = 0;
    this.stopped = false;
    this.port.onmessage = e => {
      if (e.data === 'stop') { this.stopped = true; return; }
      this.queue.push(e.data);
      this.queued += e.data[0].length;
      this.asked = Math.max(0, this.asked - 1);
    };
  }
  process(inputs, outputs) {
    if (this.stopped) return false;
    const out = outputs[0], n = out[0].length;
    let done = 0;
    while (done < n && this.queue.length) {
      const block = this.queue[0], take = Math.min(n - done, block[0].length - this.offset);
      for (let c = 0; c < out.length; c++) out[c].set(block[Math.min(c, block.length - 1)].subarray(this.offset, this.offset + take), done);
      done += take;
      this.offset += take;
      this.queued -= take;
      if (this.offset === block[0].length) { this.queue.shift(); this.offset = 0; }
    }
    const missing = Math.ceil((2 * this.frames - this.queued) / this.frames) - this.asked;
    if (missing > 0) { this.asked += missing; this.port.postMessage(missing); }
    return true;
  }
}
registerProcessor('qv-output', QvOutput);

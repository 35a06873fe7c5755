// The speaker in the page's audio thread: the speaker's own synthesiser, compiled to a small
// WebAssembly module of its own, renders the segments the program posts. Its sample clock
// is the audio context's: the program places sounds on currentFrame, and Chromium may skip
// frames between the first calls of process(), so the synthesiser follows currentFrame
// rather than counting what it rendered.
class BrivanteloSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    var self = this;
    var noImports = new Proxy({}, {
      get: function() {
        return new Proxy({}, {get: function() { return function() { return 0; }; }});
      },
    });
    var module = new WebAssembly.Module(options.processorOptions.module);
    this.synth = new WebAssembly.Instance(module, noImports).exports;
    if (this.synth._initialize) {
      this.synth._initialize();
    }
    this.synth.speaker_create();
    this.backlog = [];
    this.scratch = 0;
    // A capture for tests: the output from `captureFrom` on, `captureLength` samples.
    this.capture = null;
    this.port.onmessage = function(message) {
      var data = message.data;
      if (data.segments) {
        for (var i = 0; i < data.segments.length; i += 4) {
          self.backlog.push(data.segments.subarray(i, i + 4));
        }
        self.schedule();
      } else if (data.capture) {
        self.capture = {samples: new Float32Array(data.capture), length: 0, from: -1};
      }
    };
  }

  schedule() {
    while (this.backlog.length > 0) {
      var s = this.backlog[0];
      if (!this.synth.speaker_schedule(s[0], s[1], s[2], s[3])) {
        return;
      }
      this.backlog.shift();
    }
  }

  // Renders `count` samples and returns where they are in the module's memory.
  render(count) {
    var pointer = this.synth.speaker_render(count);
    return new Float32Array(this.synth.memory.buffer, pointer, count);
  }

  process(inputs, outputs) {
    var output = outputs[0][0];
    // Frames the context has gone through without us (before the first call, and those it
    // skipped since) pass by unheard; the silence costs next to nothing.
    var behind = currentFrame - this.synth.speaker_position();
    while (behind > 0) {
      var step = Math.min(behind, 1024);
      this.render(step);
      behind -= step;
    }
    this.schedule();
    var samples = this.render(output.length);
    output.set(samples);
    for (var c = 1; c < outputs[0].length; ++c) {
      outputs[0][c].set(samples);
    }
    var capture = this.capture;
    if (capture) {
      if (capture.from < 0) {
        capture.from = currentFrame;
      }
      var n = Math.min(samples.length, capture.samples.length - capture.length);
      capture.samples.set(samples.subarray(0, n), capture.length);
      capture.length += n;
      if (capture.length === capture.samples.length) {
        this.port.postMessage({captured: capture.samples, from: capture.from},
                              [capture.samples.buffer]);
        this.capture = null;
      }
    }
    return true;
  }
}

registerProcessor('brivantelo-speaker', BrivanteloSpeaker);

// The speaker in the page's audio thread: the speaker's own synthesiser, compiled to a small
// WebAssembly module of its own, renders the segments the program posts (laid out as the
// page's options say). Its sample clock is the audio context's: the program places sounds on
// currentFrame, and Chromium may skip frames between the first calls of process(), so the
// synthesiser follows currentFrame rather than counting what it rendered.
class BrivanteloSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const noImports = new Proxy({}, {
      get: () => new Proxy({}, {get: () => () => 0}),
    });
    const module = new WebAssembly.Module(options.processorOptions.module);
    this.layout = options.processorOptions.segmentLayout;
    this.synth = new WebAssembly.Instance(module, noImports).exports;
    if (this.synth._initialize) {
      this.synth._initialize();
    }
    this.synth.speaker_create();
    this.backlog = [];
    this.port.onmessage = (message) => {
      const data = message.data;
      if (data.segments) {
        const size = this.layout.size;
        for (let i = 0; i < data.segments.length; i += size) {
          this.backlog.push(data.segments.subarray(i, i + size));
        }
        this.schedule();
      } else {
        this.otherMessage(data);
      }
    };
  }

  // What a module loaded after this one (the test variant's) may do with other messages and
  // with each rendered block.
  otherMessage() {}
  rendered() {}

  schedule() {
    const {start, end, frequency, voice} = this.layout;
    while (this.backlog.length > 0) {
      const s = this.backlog[0];
      if (!this.synth.speaker_schedule(s[start], s[end], s[frequency], s[voice])) {
        return;
      }
      this.backlog.shift();
    }
  }

  // Renders `count` samples and returns where they are in the module's memory.
  render(count) {
    const pointer = this.synth.speaker_render(count);
    return new Float32Array(this.synth.memory.buffer, pointer, count);
  }

  process(inputs, outputs) {
    const output = outputs[0][0];
    // Frames the context has gone through without us (before the first call, and those it
    // skipped since) pass by unheard; the silence costs next to nothing.
    let behind = currentFrame - this.synth.speaker_position();
    while (behind > 0) {
      const step = Math.min(behind, 1024);
      this.render(step);
      behind -= step;
    }
    this.schedule();
    const samples = this.render(output.length);
    output.set(samples);
    for (let c = 1; c < outputs[0].length; ++c) {
      outputs[0][c].set(samples);
    }
    this.rendered(samples);
    return true;
  }
}

globalThis.BrivanteloSpeaker = BrivanteloSpeaker;
registerProcessor('brivantelo-speaker', BrivanteloSpeaker);

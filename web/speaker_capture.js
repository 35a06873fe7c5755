// The test variant's capture of what the speaker plays, loaded into the audio worklet after
// the speaker: asked for `capture` samples, it sends back the output from the next block on,
// with the frame it started at.
BrivanteloSpeaker.prototype.otherMessage = function(data) {
  if (data.capture) {
    this.capture = {samples: new Float32Array(data.capture), length: 0, from: -1};
  }
};

BrivanteloSpeaker.prototype.rendered = function(samples) {
  const capture = this.capture;
  if (!capture) {
    return;
  }
  if (capture.from < 0) {
    capture.from = currentFrame;
  }
  const n = Math.min(samples.length, capture.samples.length - capture.length);
  capture.samples.set(samples.subarray(0, n), capture.length);
  capture.length += n;
  if (capture.length === capture.samples.length) {
    this.port.postMessage({captured: capture.samples, from: capture.from},
                          [capture.samples.buffer]);
    this.capture = null;
  }
};

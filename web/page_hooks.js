// The test variant's hooks, read by the tests and the benchmark: `window.brivantelo`, set up
// after the page (page.js) and before the program starts. The page itself has none; it tells
// a watcher what happens.
(() => {
  'use strict';

  // The first frame, frames drawn, the times from a key to its picture on the canvas and to
  // the browser's next frame, the time the program ran after each wake before it slept, and
  // the page's time of each frame with the model's (the latest few thousand).
  const figures = {firstFrameMs: null, framesPut: 0, keyToFrameMs: [], keyToNextFrameMs: [],
                   pendingKeyMs: null, wakes: 0, runMs: 0, runtimeReadyMs: null, frameTimes: []};
  // What went to the worklet: start, end, frequency and voice of each segment.
  const segmentLog = [];
  const audioWaiters = [];
  let wokeAt = null;

  brivanteloPage.watch({
    workletModules: ['speaker_capture.js'],
    runtimeReady: (now) => {
      figures.runtimeReadyMs = now;
    },
    woke: (now) => {
      wokeAt = now;
      ++figures.wakes;
    },
    slept: (now) => {
      if (wokeAt !== null) {
        figures.runMs += now - wokeAt;
        wokeAt = null;
      }
    },
    input: (timeStamp) => {
      if (figures.pendingKeyMs === null) {
        figures.pendingKeyMs = timeStamp;
      }
    },
    framePut: (now) => {
      if (figures.firstFrameMs === null) {
        figures.firstFrameMs = now;
      }
      ++figures.framesPut;
      if (figures.frameTimes.length >= 4000) {
        figures.frameTimes.splice(0, 1000);
      }
      figures.frameTimes.push([now, Module._brivantelo_model_seconds()]);
      if (figures.pendingKeyMs !== null) {
        const keyMs = figures.pendingKeyMs;
        figures.keyToFrameMs.push(now - keyMs);
        figures.pendingKeyMs = null;
        // The browser's next frame, which shows the new picture.
        requestAnimationFrame(() => figures.keyToNextFrameMs.push(performance.now() - keyMs));
      }
    },
    segments: (segments) => {
      if (segmentLog.length < 40000) {
        segmentLog.push(...segments);
      }
    },
    audioMessage: (data) => {
      audioWaiters.splice(0).forEach((resolve) => resolve(data));
    },
  });

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  window.brivantelo = {
    figures,
    screenText: () => (brivanteloPage.hasEnded() ? '' :
                                                   UTF8ToString(Module._brivantelo_screen_text())),
    waitingForKey: () => brivanteloPage.sleeping() && Module._brivantelo_waiting_for_key() === 1,
    ended: () => brivanteloPage.hasEnded(),
    // The display as the canvas shows it (see page_hooks.cpp), in base64.
    displayDump: () => {
      const sizeAt = Module._malloc(4);
      const pointer = Module._brivantelo_display_dump(sizeAt);
      const size = HEAP32[sizeAt >> 2];
      Module._free(sizeAt);
      return base64(HEAPU8.subarray(pointer, pointer + size));
    },
    soundTimeline: () => (brivanteloPage.hasEnded() ? '' :
                                                      UTF8ToString(Module._brivantelo_sound_timeline())),
    segments: () => segmentLog,
    modelSeconds: () => Module._brivantelo_model_seconds(),
    audioState: () => {
      const audio = brivanteloPage.audio();
      return audio === null ? 'none' : audio.node === null ? 'starting' : audio.context.state;
    },
    audioFrame: () => brivanteloPage.audioFrame(),
    // The worklet's next `samples` output samples: {captured, from}.
    captureAudio: (samples) => {
      brivanteloPage.holdAudio(true);
      return new Promise((resolve) => {
        audioWaiters.push((captured) => {
          brivanteloPage.holdAudio(false);
          resolve(captured);
        });
        brivanteloPage.audio().node.port.postMessage({capture: samples});
      });
    },
  };
})();

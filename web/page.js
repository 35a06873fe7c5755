// The page around the program: the canvas, the keys (the keyboard's and the on-screen row),
// full screen, the speaker's audio worklet, and the hooks tests and benchmarks read.
var brivanteloPage = (function() {
  'use strict';

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', {alpha: false});
  var inputs = [];
  var wakeProgram = null;
  var sleepTimer = null;
  // For the benchmark: the first frame, frames drawn, the times from a key to its picture
  // on the canvas and to the browser's next frame, and the time the program ran after each
  // wake before it slept again.
  var figures = {firstFrameMs: null, framesPut: 0, keyToFrameMs: [], keyToNextFrameMs: [],
                 pendingKeyMs: null,
                 wakes: 0, runMs: 0, runtimeReadyMs: null};
  Module['onRuntimeInitialized'] = function() {
    figures.runtimeReadyMs = performance.now();
  };
  var wokeAt = null;

  // --- Sleeping and waking the program.

  function wake() {
    if (wakeProgram !== null) {
      var resume = wakeProgram;
      wakeProgram = null;
      clearTimeout(sleepTimer);
      wokeAt = performance.now();
      ++figures.wakes;
      resume();
    }
  }

  function sleep(ms, wakeUp) {
    if (wokeAt !== null) {
      figures.runMs += performance.now() - wokeAt;
      wokeAt = null;
    }
    if (inputs.length > 0 || sizeChanged) {
      wakeUp();
      return;
    }
    wakeProgram = wakeUp;
    sleepTimer = setTimeout(wake, ms);
  }

  // A page that was frozen (a hidden tab, a phone's browser in the background) may have lost
  // the timer it slept on: it wakes when it comes back.
  document.addEventListener('resume', wake);
  document.addEventListener('visibilitychange', wake);
  window.addEventListener('pageshow', wake);

  function push(event, timeStamp) {
    if (inputs.length < 256) {
      inputs.push(event);
    }
    if (figures.pendingKeyMs === null) {
      figures.pendingKeyMs = timeStamp;
    }
    wake();
  }

  // --- The canvas: its backing store is exactly its size in device pixels, so the browser
  // never scales the picture; the program scales it itself.

  var deviceWidth = 0;
  var deviceHeight = 0;
  var sizeChanged = false;

  function measured() {
    var box = canvas.getBoundingClientRect();
    return [Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio)];
  }

  function resizedTo(size) {
    if (size[0] !== deviceWidth || size[1] !== deviceHeight) {
      deviceWidth = size[0];
      deviceHeight = size[1];
      sizeChanged = true;
      wake();
    }
  }
  resizedTo(measured());

  // The exact device-pixel size where the browser reports one that fits the CSS size and
  // the pixel ratio (an emulated ratio is not always in it).
  function observed(entry) {
    var css = [Math.round(entry.contentRect.width * devicePixelRatio),
               Math.round(entry.contentRect.height * devicePixelRatio)];
    var box = entry.devicePixelContentBoxSize;
    if (box && Math.abs(box[0].inlineSize - css[0]) <= 1 &&
        Math.abs(box[0].blockSize - css[1]) <= 1) {
      return [box[0].inlineSize, box[0].blockSize];
    }
    return css;
  }

  function watchPixelRatio() {
    if (!window.matchMedia) {
      return;
    }
    var query = matchMedia('(resolution: ' + devicePixelRatio + 'dppx)');
    var changed = function() {
      query.removeEventListener('change', changed);
      resizedTo(measured());
      watchPixelRatio();
    };
    query.addEventListener('change', changed);
  }
  watchPixelRatio();

  if (typeof ResizeObserver !== 'undefined') {
    var observer = new ResizeObserver(function(entries) {
      resizedTo(observed(entries[entries.length - 1]));
    });
    try {
      observer.observe(canvas, {box: 'device-pixel-content-box'});
    } catch (e) {
      observer.observe(canvas);
    }
  }
  window.addEventListener('resize', function() {
    resizedTo(measured());
  });

  function canvasSize() {
    sizeChanged = false;
    return [deviceWidth, deviceHeight];
  }

  function putImage(bytes, width, height, top, bottom) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.putImageData(new ImageData(bytes, width, bottom - top), 0, top);
    var now = performance.now();
    if (figures.firstFrameMs === null) {
      figures.firstFrameMs = now;
    }
    ++figures.framesPut;
    if (figures.pendingKeyMs !== null) {
      var keyMs = figures.pendingKeyMs;
      figures.keyToFrameMs.push(now - keyMs);
      figures.pendingKeyMs = null;
      // The browser's next frame, which shows the new picture.
      requestAnimationFrame(function() {
        figures.keyToNextFrameMs.push(performance.now() - keyMs);
      });
    }
  }

  // --- Keys. The game's keys are kept from the browser (F1 is its help, Esc ends its full
  // screen); shortcuts with Ctrl, Alt or Meta stay the browser's, but for Ctrl+C.

  var namedKeys = {
    F1: 1, F2: 1, F3: 1, F4: 1, F5: 1, F6: 1, F7: 1, F8: 1, F9: 1, F10: 1,
    Escape: 1, Esc: 1, Enter: 1, Backspace: 1, Tab: 1, ArrowUp: 1, ArrowDown: 1,
    ArrowLeft: 1, ArrowRight: 1, Home: 1, End: 1, PageUp: 1, PageDown: 1, Insert: 1,
    Delete: 1, Del: 1,
  };

  function isCharacter(key) {
    return key.length > 0 && Array.from(key).length === 1;
  }

  window.addEventListener('keydown', function(event) {
    if (event.isComposing) {
      return;
    }
    hideTouchKeys();
    startAudio();
    var key = event.key;
    var altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if (key === 'F11') {
      event.preventDefault();
      if (!event.repeat) {
        toggleFullScreen();
      }
      return;
    }
    if (key === 'Pause' || key === 'Cancel' ||
        (event.ctrlKey && !altGraph && (key === 'c' || key === 'C' || event.code === 'KeyC'))) {
      event.preventDefault();
      push('B', event.timeStamp);
      return;
    }
    if ((event.ctrlKey || event.altKey || event.metaKey) && !altGraph) {
      return;
    }
    if (namedKeys[key] === 1) {
      event.preventDefault();
      push('K' + key, event.timeStamp);
    } else if (isCharacter(key)) {
      event.preventDefault();
      push('C' + key, event.timeStamp);
    }
  });

  // --- The on-screen keys, for touch devices without a keyboard.

  var touchKeys = document.getElementById('touch-keys');

  function showTouchKeys() {
    document.body.classList.add('touch');
  }

  function hideTouchKeys() {
    document.body.classList.remove('touch');
  }

  if (touchKeys) {
    touchKeys.addEventListener('pointerdown', function(event) {
      var button = event.target.closest('button');
      if (!button) {
        return;
      }
      event.preventDefault();
      startAudio();
      var key = button.getAttribute('data-key');
      push((namedKeys[key] === 1 ? 'K' : 'C') + key, event.timeStamp);
    });
  }
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches &&
      !matchMedia('(any-pointer: fine)').matches) {
    showTouchKeys();
  }
  window.addEventListener('touchstart', function() {
    showTouchKeys();
    startAudio();
  }, {passive: true});

  // --- Full screen.

  function toggleFullScreen() {
    var root = document.documentElement;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function() {});
    } else if (root.requestFullscreen) {
      root.requestFullscreen().catch(function() {});
    }
  }

  var fullScreenButton = document.getElementById('full-screen');
  if (fullScreenButton) {
    fullScreenButton.addEventListener('click', function() {
      toggleFullScreen();
      canvas.focus();
    });
  }

  var pointingTimer = null;
  window.addEventListener('mousemove', function() {
    document.body.classList.add('pointing');
    clearTimeout(pointingTimer);
    pointingTimer = setTimeout(function() {
      document.body.classList.remove('pointing');
    }, 3000);
  });

  // --- Sound. Browsers start audio only after a gesture: the first key or touch.

  var audio = null;
  var audioWaiters = [];

  function startAudio() {
    if (audio !== null) {
      // A context the browser held back may start now; one resting in silence rests on.
      if (audio.context && audio.context.state === 'suspended' && !suspendedForSilence) {
        audio.context.resume().catch(function() {});
      }
      return;
    }
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) {
      audio = {context: null, node: null};
      return;
    }
    var audioContext;
    try {
      audioContext = new AudioContextClass({sampleRate: 48000, latencyHint: 'interactive'});
    } catch (e) {
      audio = {context: null, node: null};
      return;
    }
    audio = {context: audioContext, node: null};
    Promise.all([
      audioContext.audioWorklet.addModule('speaker_worklet.js'),
      fetch('speaker_synth.wasm').then(function(response) {
        return response.arrayBuffer();
      }),
    ]).then(function(results) {
      var node = new AudioWorkletNode(audioContext, 'brivantelo-speaker', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        processorOptions: {module: results[1]},
      });
      node.port.onmessage = function(message) {
        var waiters = audioWaiters;
        audioWaiters = [];
        waiters.forEach(function(resolve) {
          resolve(message.data);
        });
      };
      node.connect(audioContext.destination);
      audio.node = node;
      watchSilence();
    }).catch(function() {
      audio.node = null;
    });
    audioContext.resume().catch(function() {});
  }

  // A context silent for two seconds is suspended, so that a waiting game costs no audio
  // rendering; the next sound resumes it, and its frames go on from where they stopped.
  var silentFromFrame = 0;
  var silenceTimer = null;
  var suspendedForSilence = false;
  var capturing = false;

  function watchSilence() {
    if (silenceTimer !== null) {
      return;
    }
    silenceTimer = setTimeout(function() {
      silenceTimer = null;
      if (audio === null || audio.node === null || audio.context.state !== 'running') {
        return;
      }
      var frame = audio.context.currentTime * audio.context.sampleRate;
      if (!capturing && frame > silentFromFrame + 2 * audio.context.sampleRate) {
        suspendedForSilence = true;
        audio.context.suspend().catch(function() {});
      } else {
        watchSilence();
      }
    }, 1000);
  }

  function wakeAudio() {
    if (suspendedForSilence) {
      suspendedForSilence = false;
      audio.context.resume().catch(function() {});
    }
    watchSilence();
  }

  function audioFrame() {
    if (audio === null || audio.node === null) {
      return -1;
    }
    var state = audio.context.state;
    if (state !== 'running' && !(state === 'suspended' && suspendedForSilence)) {
      return -1;
    }
    return Math.round(audio.context.currentTime * audio.context.sampleRate);
  }

  // What went to the worklet, for tests: start, end, frequency and voice of each segment.
  var segmentLog = [];

  function postSegments(segments) {
    if (segmentLog.length < 40000) {
      segmentLog.push.apply(segmentLog, Array.from(segments));
    }
    if (audio !== null && audio.node !== null) {
      for (var i = 1; i < segments.length; i += 4) {
        silentFromFrame = Math.max(silentFromFrame, segments[i]);
      }
      wakeAudio();
      audio.node.port.postMessage({segments: segments}, [segments.buffer]);
    }
  }

  // --- The end of the program: the last picture stays, with a way to start again.

  var hasEnded = false;

  function ended() {
    hasEnded = true;
    var again = document.getElementById('again');
    if (again) {
      again.hidden = false;
      again.addEventListener('click', function() {
        location.reload();
      });
    }
  }

  // --- Hooks for tests and benchmarks.

  function base64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  window.brivantelo = {
    figures: figures,
    screenText: function() {
      return hasEnded ? '' : UTF8ToString(Module._brivantelo_screen_text());
    },
    waitingForKey: function() {
      return wakeProgram !== null && Module._brivantelo_waiting_for_key() === 1;
    },
    ended: function() {
      return hasEnded;
    },
    // The display as the canvas shows it (see browser_game.cpp), in base64.
    displayDump: function() {
      var sizeAt = Module._malloc(4);
      var pointer = Module._brivantelo_display_dump(sizeAt);
      var size = HEAP32[sizeAt >> 2];
      Module._free(sizeAt);
      return base64(HEAPU8.subarray(pointer, pointer + size));
    },
    soundTimeline: function() {
      return hasEnded ? '' : UTF8ToString(Module._brivantelo_sound_timeline());
    },
    segments: function() {
      return segmentLog;
    },
    modelSeconds: function() {
      return Module._brivantelo_model_seconds();
    },
    audioState: function() {
      return audio === null ? 'none' : audio.node === null ? 'starting' : audio.context.state;
    },
    audioFrame: audioFrame,
    // The worklet's next `samples` output samples: {captured, from}.
    captureAudio: function(samples) {
      capturing = true;
      wakeAudio();
      return new Promise(function(resolve) {
        audioWaiters.push(function(captured) {
          capturing = false;
          resolve(captured);
        });
        audio.node.port.postMessage({capture: samples});
      });
    },
  };

  return {
    sleep: sleep,
    nextInput: function() {
      return inputs.length > 0 ? inputs.shift() : null;
    },
    canvasSize: canvasSize,
    putImage: putImage,
    audioFrame: audioFrame,
    postSegments: postSegments,
    ended: ended,
  };
})();

// The program's imports from the page (see page_imports.h); `brivanteloPage` is the page's
// side, in page.js, and `brivanteloReplay` the games it keeps and plays back, in replay.js.
mergeInto(LibraryManager.library, {
  brivantelo_page_now_ms: function() {
    return performance.now();
  },

  // The one asynchronous import. It goes through handleSleep on every call, rewinding
  // included; with input already pending it wakes the program at once, inside the call.
  brivantelo_page_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      brivanteloPage.sleep(ms, wakeUp);
    });
  },

  brivantelo_page_next_input: function(buffer, size) {
    var event = brivanteloPage.nextInput();
    if (event === null) {
      return -1;
    }
    return stringToUTF8(event, buffer, size);
  },

  brivantelo_page_canvas_size: function(width, height) {
    var size = brivanteloPage.canvasSize();
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
  },

  // Only the rectangle's rows are handed over; the canvas takes its columns from them.
  brivantelo_page_put_rect: function(rgba, width, height, x, y, w, h, textChanged) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba + y * width * 4, h * width * 4);
    brivanteloPage.putImage(bytes, width, height, x, y, w, h, textChanged === 1);
  },

  brivantelo_page_audio_frame: function() {
    return brivanteloPage.audioFrame();
  },

  brivantelo_page_audio_post: function(segments, count) {
    var numbers = count * brivanteloPage.segmentLayout.size;
    brivanteloPage.postSegments(HEAPF64.slice(segments >> 3, (segments >> 3) + numbers));
  },

  brivantelo_page_ended: function() {
    brivanteloPage.ended();
  },

  brivantelo_page_recorded: function(text) {
    brivanteloReplay.recorded(UTF8ToString(text));
  },

  brivantelo_page_replay_status: function(replaying, speed, paused, text) {
    brivanteloReplay.status({replaying: replaying === 1, speed: speed, paused: paused === 1,
                             text: UTF8ToString(text)});
  },
});

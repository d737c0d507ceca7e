// The page's side of the web screen: the viewport as the desktop, the program's top-level windows
// drawn in it with their frames, presents on a canvas in each window's client area, message boxes
// as dialogs, and the browser's keys, focus, visibility and size queued for the program. The
// program's thread comes back here whenever it sleeps (Asyncify).
//
// The page that loads the program passes, in the object given to createDemo:
//   desktop    the element to use as the desktop (else one covering the page is made)
//   onPresent  called after each present with the count so far and the canvas drawn on

mergeInto(LibraryManager.library, {
  $Desktop: {
    root: null,
    windows: null, // a Map: window id -> {state, element, title, text, client, canvas, ...}
    queue: [],
    queueLimit: 512,
    waiter: null,       // wakes the program from web_wait_event
    sleeper: null,      // wakes the program from web_sleep
    channel: null,
    active: true,
    boxOpen: false,
    held: null, // a Map: the code and key of each key down
    viewport: {width: 0, height: 0},
    presents: 0,
    listeners: [],
    fullScreen: false,

    listen: function(target, type, handler, options) {
      target.addEventListener(type, handler, options);
      Desktop.listeners.push([target, type, handler, options]);
    },

    push: function(event) {
      if (Desktop.queue.length >= Desktop.queueLimit) {
        // A program that does not read its input loses the oldest of it, as a full queue does.
        Desktop.queue.shift();
      }
      Desktop.queue.push(event);
      if (Desktop.waiter) {
        var wake = Desktop.waiter;
        Desktop.waiter = null;
        wake();
      }
    },

    // The program runs while the page is shown and has the focus.
    checkActive: function() {
      var active = document.visibilityState === 'visible' && document.hasFocus();
      if (active !== Desktop.active) {
        Desktop.active = active;
        Desktop.push({kind: active ? 2 : 3});
      }
    },

    keyEvent: function(down, event) {
      var usedByProgram = event.code === 'Escape' || event.key === 'Alt' ||
          ((event.code === 'Enter' || event.code === 'NumpadEnter') && event.altKey);
      if (usedByProgram) {
        event.preventDefault();
      }
      if (Desktop.boxOpen) {
        // A message box takes the keys while it is up.
        return;
      }
      if (down) {
        Desktop.held.set(event.code, event.key);
      } else {
        Desktop.held.delete(event.code);
      }
      Desktop.push({
        kind: down ? 0 : 1,
        alt: event.altKey,
        composing: event.isComposing || event.keyCode === 229,
        code: String(event.code || ''),
        key: String(event.key || ''),
      });
    },

    // Keys that go up while another window has the focus are never reported to the page, so
    // whatever is held goes up as the focus leaves: no Alt stays down behind the program's back.
    releaseHeld: function() {
      Desktop.held.forEach(function(key, code) {
        Desktop.push({kind: 1, alt: false, composing: false, code: code, key: key});
      });
      Desktop.held.clear();
    },

    // The viewport is the screen: a new size is a new resolution. A window that covered the old
    // screen is fitted to the new one; a framed window is centred in it again.
    checkViewport: function() {
      var width = window.innerWidth, height = window.innerHeight;
      var old = Desktop.viewport;
      if (width === old.width && height === old.height) {
        return;
      }
      Desktop.viewport = {width: width, height: height};
      Desktop.push({kind: 6, width: width, height: height});
      Desktop.windows.forEach(function(shown, id) {
        var s = shown.state;
        if (!s.visible || s.minimized) {
          return;
        }
        var client;
        if (s.form === 2) {
          client = [0, 0, width, height];
        } else if (s.form === 0) {
          var outerWidth = s.outer[2] - s.outer[0], outerHeight = s.outer[3] - s.outer[1];
          var dx = ((width - outerWidth) >> 1) - s.outer[0];
          var dy = ((height - outerHeight) >> 1) - s.outer[1];
          client = [s.client[0] + dx, s.client[1] + dy, s.client[2] + dx, s.client[3] + dy];
        } else {
          return;
        }
        Desktop.push({kind: 5, window: id, rect: client});
      });
    },

    makeRoot: function() {
      var root = Module['desktop'];
      if (!root) {
        root = document.createElement('div');
        root.style.cssText = 'position:fixed;inset:0;overflow:hidden';
        document.body.appendChild(root);
        Desktop.ownRoot = true;
      }
      root.classList.add('demo-desktop');
      return root;
    },

    makeWindow: function(id) {
      var element = document.createElement('div');
      element.className = 'demo-window';
      // The frame's edges are shadows rather than a border, so that everything inside is
      // placed from the window's own corner.
      element.style.cssText = 'position:absolute;background:#c0c0c0;display:none';
      var title = document.createElement('div');
      title.className = 'demo-title';
      title.style.cssText = 'position:absolute;display:flex;align-items:center;' +
          'background:linear-gradient(90deg,#000080,#1084d0);color:#fff;overflow:hidden;' +
          'font:bold 12px/1 system-ui,sans-serif;user-select:none';
      var text = document.createElement('span');
      text.className = 'demo-title-text';
      text.style.cssText = 'flex:1;padding:0 4px;white-space:nowrap;overflow:hidden;' +
          'text-overflow:ellipsis';
      var close = document.createElement('button');
      close.className = 'demo-close';
      close.type = 'button';
      close.title = 'Close';
      close.setAttribute('aria-label', 'Close');
      close.textContent = '\u2715';
      close.style.cssText = 'margin:0 2px;padding:0;width:16px;height:14px;font:bold 9px/1 ' +
          'sans-serif;color:#000;background:#c0c0c0;border:1px solid;' +
          'border-color:#fff #404040 #404040 #fff;cursor:default';
      close.addEventListener('mousedown', function(event) { event.preventDefault(); });
      close.addEventListener('click', function() { Desktop.push({kind: 4, window: id}); });
      title.appendChild(text);
      title.appendChild(close);
      var client = document.createElement('div');
      client.className = 'demo-client';
      client.style.cssText = 'position:absolute;overflow:hidden';
      element.appendChild(title);
      element.appendChild(client);
      Desktop.root.appendChild(element);
      return {element: element, title: title, text: text, client: client, canvas: null,
              context: null, image: null};
    },

    // Places an element in its parent, with its edges on the device's pixels whatever the
    // device pixel ratio, so that the pictures stay sharp: parents are placed so too.
    place: function(element, left, top, width, height) {
      var ratio = window.devicePixelRatio || 1;
      var snap = function(value) { return Math.round(value * ratio) / ratio; };
      var style = element.style;
      var x = snap(left), y = snap(top);
      style.left = x + 'px';
      style.top = y + 'px';
      style.width = Math.max(0, snap(left + width) - x) + 'px';
      style.height = Math.max(0, snap(top + height) - y) + 'px';
    },

    draw: function(shown) {
      var s = shown.state;
      var element = shown.element;
      var framed = s.form === 0;
      element.style.display = s.visible && !s.minimized ? 'block' : 'none';
      element.style.boxShadow = framed ? 'inset 1px 1px #dfdfdf, inset -1px -1px #404040' : 'none';
      element.style.background = framed ? '#c0c0c0' : 'transparent';
      Desktop.place(element, s.outer[0], s.outer[1], s.outer[2] - s.outer[0],
                    s.outer[3] - s.outer[1]);
      var frameX = s.client[0] - s.outer[0], frameY = s.outer[3] - s.client[3];
      shown.title.style.display = framed ? 'flex' : 'none';
      Desktop.place(shown.title, frameX, frameY,
                    s.outer[2] - s.outer[0] - 2 * frameX, s.client[1] - s.outer[1] - frameY);
      shown.text.textContent = s.title;
      Desktop.place(shown.client, s.client[0] - s.outer[0], s.client[1] - s.outer[1],
                    s.client[2] - s.client[0],
                    s.client[3] - s.client[1]);
      shown.client.style.background = s.black ? '#000' : '#fff';
    },

    // The covering form asks the browser for full screen; leaving it gives full screen back.
    followFullScreen: function() {
      var wanted = false;
      Desktop.windows.forEach(function(shown) {
        var s = shown.state;
        wanted = wanted || (s.form === 2 && s.visible && !s.minimized);
      });
      if (wanted === Desktop.fullScreen) {
        return;
      }
      Desktop.fullScreen = wanted;
      var page = document.documentElement;
      if (wanted && !document.fullscreenElement && page.requestFullscreen) {
        page.requestFullscreen({navigationUI: 'hide'}).then(function() {
          // Escape reaches the program in full screen too (held, it still leaves).
          if (navigator.keyboard && navigator.keyboard.lock) {
            navigator.keyboard.lock(['Escape']).catch(function() {});
          }
        }, function() {});
      } else if (!wanted && document.fullscreenElement && document.exitFullscreen) {
        if (navigator.keyboard && navigator.keyboard.unlock) {
          navigator.keyboard.unlock();
        }
        document.exitFullscreen().catch(function() {});
      }
    },

    rect: function(pointer) {
      var at = pointer >> 2;
      return [HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]];
    },

    // Wakes a sleeping program in a task of its own. The hop through a message port also keeps
    // the browser from stretching the next short timeout, as it does for timeouts set from
    // within timeouts.
    wake: function() {
      var wakeUp = Desktop.sleeper;
      Desktop.sleeper = null;
      if (wakeUp) {
        wakeUp();
      }
    },
  },

  web_open__deps: ['$Desktop'],
  web_open: function() {
    if (typeof document === 'undefined') {
      return 0;
    }
    Desktop.root = Desktop.makeRoot();
    Desktop.windows = new Map();
    Desktop.held = new Map();
    Desktop.channel = new MessageChannel();
    Desktop.channel.port1.onmessage = Desktop.wake;
    Desktop.viewport = {width: window.innerWidth, height: window.innerHeight};
    Desktop.listen(window, 'keydown', function(event) { Desktop.keyEvent(true, event); }, true);
    Desktop.listen(window, 'keyup', function(event) { Desktop.keyEvent(false, event); }, true);
    Desktop.listen(window, 'focus', Desktop.checkActive);
    Desktop.listen(window, 'blur', function() {
      Desktop.releaseHeld();
      Desktop.checkActive();
    });
    Desktop.listen(document, 'visibilitychange', Desktop.checkActive);
    Desktop.listen(window, 'resize', Desktop.checkViewport);
    Desktop.listen(document, 'fullscreenchange', function() {
      if (!document.fullscreenElement) {
        Desktop.fullScreen = false;
      }
      Desktop.checkViewport();
    });
    // The window system makes the program active when its first window shows; a page opened
    // in the background starts inactive.
    Desktop.checkActive();
    return 1;
  },

  web_close__deps: ['$Desktop'],
  web_close: function() {
    Desktop.listeners.forEach(function(entry) {
      entry[0].removeEventListener(entry[1], entry[2], entry[3]);
    });
    Desktop.listeners = [];
    Desktop.windows.forEach(function(shown) { shown.element.remove(); });
    Desktop.windows.clear();
    if (Desktop.ownRoot) {
      Desktop.root.remove();
    }
    if (document.fullscreenElement && document.exitFullscreen) {
      document.exitFullscreen().catch(function() {});
    }
    Desktop.root.style.cursor = '';
    Desktop.channel.port1.onmessage = null;
    Desktop.queue = [];
  },

  web_viewport_width__deps: ['$Desktop'],
  web_viewport_width: function() { return Desktop.viewport.width; },
  web_viewport_height__deps: ['$Desktop'],
  web_viewport_height: function() { return Desktop.viewport.height; },

  web_can_draw: function() {
    try {
      return document.createElement('canvas').getContext('2d') ? 1 : 0;
    } catch (error) {
      return 0;
    }
  },

  web_update_window__deps: ['$Desktop'],
  web_update_window: function(id, title, outer, client, form, resizable, visible, minimized,
                              black) {
    var shown = Desktop.windows.get(id);
    if (!shown) {
      shown = Desktop.makeWindow(id);
      Desktop.windows.set(id, shown);
    }
    shown.state = {
      title: UTF8ToString(title),
      outer: Desktop.rect(outer),
      client: Desktop.rect(client),
      form: form,
      resizable: !!resizable,
      visible: !!visible,
      minimized: !!minimized,
      black: !!black,
    };
    shown.element.dataset.form = ['framed', 'borderless', 'covers-screen'][form];
    Desktop.draw(shown);
    Desktop.followFullScreen();
  },

  web_remove_window__deps: ['$Desktop'],
  web_remove_window: function(id) {
    var shown = Desktop.windows.get(id);
    if (shown) {
      shown.element.remove();
      Desktop.windows.delete(id);
    }
    Desktop.followFullScreen();
  },

  web_set_cursor_visible__deps: ['$Desktop'],
  web_set_cursor_visible: function(visible) {
    Desktop.root.style.cursor = visible ? '' : 'none';
  },

  web_present__deps: ['$Desktop'],
  web_present: function(id, pixels, width, height, destination) {
    var shown = Desktop.windows.get(id);
    if (!shown) {
      return;
    }
    if (!shown.canvas) {
      shown.canvas = document.createElement('canvas');
      shown.canvas.className = 'demo-picture';
      // Each of the picture's pixels is a sharp square, whatever the stretch and the device's
      // pixel ratio.
      shown.canvas.style.cssText = 'position:absolute;image-rendering:pixelated;' +
          'image-rendering:crisp-edges;image-rendering:pixelated';
      shown.client.appendChild(shown.canvas);
      shown.context = shown.canvas.getContext('2d', {alpha: false});
    }
    var canvas = shown.canvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    var image = shown.image;
    if (!image || image.width !== width || image.height !== height || shown.imageAt !== pixels) {
      // The program's memory never grows, so a view of it stays valid.
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                            width, height);
      shown.image = image;
      shown.imageAt = pixels;
    }
    if (shown.context) {
      shown.context.putImageData(image, 0, 0);
    }
    var to = Desktop.rect(destination);
    var s = shown.state;
    Desktop.place(canvas, to[0] - s.client[0], to[1] - s.client[1], to[2] - to[0], to[3] - to[1]);
    Desktop.presents++;
    if (Module['onPresent']) {
      Module['onPresent'](Desktop.presents, canvas);
    }
  },

  web_message_box__deps: ['$Desktop'],
  web_message_box: function(caption, text) {
    caption = UTF8ToString(caption);
    text = UTF8ToString(text);
    return Asyncify.handleSleep(function(wakeUp) {
      var dialog = document.createElement('dialog');
      dialog.className = 'demo-message-box';
      dialog.style.cssText = 'padding:0;border:1px solid #404040;background:#c0c0c0;' +
          'font:12px system-ui,sans-serif;min-width:220px';
      var heading = document.createElement('div');
      heading.className = 'demo-message-caption';
      heading.style.cssText = 'background:linear-gradient(90deg,#000080,#1084d0);color:#fff;' +
          'font-weight:bold;padding:3px 6px';
      heading.textContent = caption;
      var body = document.createElement('p');
      body.className = 'demo-message-text';
      body.style.cssText = 'margin:16px 20px;white-space:pre-wrap';
      body.textContent = text;
      var form = document.createElement('form');
      form.method = 'dialog';
      form.style.cssText = 'text-align:center;margin:0 0 12px';
      var ok = document.createElement('button');
      ok.textContent = 'OK';
      ok.style.cssText = 'min-width:72px';
      form.appendChild(ok);
      dialog.appendChild(heading);
      dialog.appendChild(body);
      dialog.appendChild(form);
      document.body.appendChild(dialog);
      Desktop.boxOpen = true;
      dialog.addEventListener('close', function() {
        dialog.remove();
        Desktop.boxOpen = false;
        wakeUp();
      });
      dialog.showModal();
      ok.focus();
    });
  },

  web_poll_event__deps: ['$Desktop'],
  web_poll_event: function(out) {
    var event = Desktop.queue.shift();
    if (!event) {
      return 0;
    }
    var at = out >> 2;
    HEAP32[at] = event.kind;
    HEAP32[at + 1] = event.window || 0;
    HEAP32[at + 2] = event.alt ? 1 : 0;
    HEAP32[at + 3] = event.composing ? 1 : 0;
    var rect = event.rect || [0, 0, 0, 0];
    for (var i = 0; i < 4; i++) {
      HEAP32[at + 4 + i] = rect[i];
    }
    HEAP32[at + 8] = event.width || 0;
    HEAP32[at + 9] = event.height || 0;
    stringToUTF8(event.code || '', out + 40, 32);
    stringToUTF8(event.key || '', out + 72, 32);
    return 1;
  },

  web_wait_event__deps: ['$Desktop'],
  web_wait_event: function() {
    // Through handleSleep every time: it is called again as the program's stack is rewound.
    return Asyncify.handleSleep(function(wakeUp) {
      if (Desktop.queue.length > 0) {
        wakeUp(); // at once: the program does not sleep
      } else {
        Desktop.waiter = wakeUp;
      }
    });
  },

  web_now: function() { return performance.now(); },

  web_sleep__deps: ['$Desktop'],
  web_sleep: function(milliseconds) {
    return Asyncify.handleSleep(function(wakeUp) {
      Desktop.sleeper = wakeUp;
      var port = Desktop.channel.port2;
      if (milliseconds > 0) {
        setTimeout(function() { port.postMessage(0); }, milliseconds);
      } else {
        port.postMessage(0);
      }
    });
  },
});

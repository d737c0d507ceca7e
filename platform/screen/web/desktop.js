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

    // The kinds of the events queued for the program, as PageEventKind in web_screen.cpp
    // numbers them.
    kind: {keyDown: 0, keyUp: 1, activate: 2, deactivate: 3, close: 4, resize: 5,
           screenResized: 6},
    // The windows' forms, as formCode in web_screen.cpp numbers them.
    form: {framed: 0, borderless: 1, coversScreen: 2},

    // The title bar's colours, of the windows and the message boxes alike.
    captionStyle: 'background:linear-gradient(90deg,#000080,#1084d0);color:#fff;',

    // A new element: its class and style when given, last child of `parent` when given.
    make: function(tag, className, css, parent) {
      var element = document.createElement(tag);
      if (className) {
        element.className = className;
      }
      if (css) {
        element.style.cssText = css;
      }
      if (parent) {
        parent.appendChild(element);
      }
      return element;
    },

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
        Desktop.push({kind: active ? Desktop.kind.activate : Desktop.kind.deactivate});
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
        kind: down ? Desktop.kind.keyDown : Desktop.kind.keyUp,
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
        Desktop.push({kind: Desktop.kind.keyUp, alt: false, composing: false, code: code,
                      key: key});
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
      Desktop.push({kind: Desktop.kind.screenResized, width: width, height: height});
      Desktop.windows.forEach(function(shown, id) {
        var s = shown.state;
        if (!s.visible || s.minimized) {
          return;
        }
        var client;
        if (s.form === Desktop.form.coversScreen) {
          client = [0, 0, width, height];
        } else if (s.form === Desktop.form.framed) {
          var outerWidth = s.outer[2] - s.outer[0], outerHeight = s.outer[3] - s.outer[1];
          var dx = ((width - outerWidth) >> 1) - s.outer[0];
          var dy = ((height - outerHeight) >> 1) - s.outer[1];
          client = [s.client[0] + dx, s.client[1] + dy, s.client[2] + dx, s.client[3] + dy];
        } else {
          return;
        }
        Desktop.push({kind: Desktop.kind.resize, window: id, rect: client});
      });
    },

    makeRoot: function() {
      var root = Module['desktop'];
      if (!root) {
        root = Desktop.make('div', null, 'position:fixed;inset:0;overflow:hidden', document.body);
        Desktop.ownRoot = true;
      }
      root.classList.add('demo-desktop');
      return root;
    },

    makeWindow: function(id) {
      // draw, which follows at once, shows it and gives it its frame.
      var element = Desktop.make('div', 'demo-window', 'position:absolute', Desktop.root);
      var title = Desktop.make('div', 'demo-title', 'position:absolute;display:flex;' +
          'align-items:center;' + Desktop.captionStyle + 'overflow:hidden;' +
          'font:bold 12px/1 system-ui,sans-serif;user-select:none', element);
      var text = Desktop.make('span', 'demo-title-text', 'flex:1;padding:0 4px;' +
          'white-space:nowrap;overflow:hidden;text-overflow:ellipsis', title);
      var close = Desktop.make('button', 'demo-close', 'margin:0 2px;padding:0;width:16px;' +
          'height:14px;font:bold 9px/1 sans-serif;color:#000;background:#c0c0c0;' +
          'border:1px solid;border-color:#fff #404040 #404040 #fff;cursor:default', title);
      close.type = 'button';
      close.title = 'Close';
      close.setAttribute('aria-label', 'Close');
      close.textContent = '\u2715';
      close.addEventListener('mousedown', function(event) { event.preventDefault(); });
      close.addEventListener('click', function() {
        Desktop.push({kind: Desktop.kind.close, window: id});
      });
      var client = Desktop.make('div', 'demo-client', 'position:absolute;overflow:hidden', element);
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
      var framed = s.form === Desktop.form.framed;
      element.style.display = s.visible && !s.minimized ? 'block' : 'none';
      // The frame's edges are shadows rather than a border, so that everything inside is
      // placed from the window's own corner.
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
        wanted = wanted || (s.form === Desktop.form.coversScreen && s.visible && !s.minimized);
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
  web_update_window: function(id, title, outer, client, form, visible, minimized, black) {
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
      // Each of the picture's pixels is a sharp square, whatever the stretch and the device's
      // pixel ratio (crisp-edges where pixelated is unknown).
      shown.canvas = Desktop.make('canvas', 'demo-picture', 'position:absolute;' +
          'image-rendering:crisp-edges;image-rendering:pixelated', shown.client);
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
      var dialog = Desktop.make('dialog', 'demo-message-box', 'padding:0;' +
          'border:1px solid #404040;background:#c0c0c0;font:12px system-ui,sans-serif;' +
          'min-width:220px', document.body);
      var heading = Desktop.make('div', 'demo-message-caption', Desktop.captionStyle +
          'font-weight:bold;padding:3px 6px', dialog);
      heading.textContent = caption;
      var body = Desktop.make('p', 'demo-message-text', 'margin:16px 20px;white-space:pre-wrap',
                              dialog);
      body.textContent = text;
      var form = Desktop.make('form', null, 'text-align:center;margin:0 0 12px', dialog);
      form.method = 'dialog';
      var ok = Desktop.make('button', null, 'min-width:72px', form);
      ok.textContent = 'OK';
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

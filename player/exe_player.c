/* The player of a converted movie: a Windows program that finds its own
 * resource "SWF" 110, checks it, and plays the movie in the default web
 * browser with the web SWF player it carries. The movie, a page made for
 * the record's options and the web player are served from memory on
 * 127.0.0.1 (a port the system picks and a random path), to this machine
 * only. The small window titled with the caption ends the player; closing
 * it stops the server.
 *
 * "--dump DIR" writes the record's flags (4 bytes), caption and movie into
 * DIR ("flags", "caption", "movie.swf") and ends: a self-check. "--serve
 * FILE" serves as usual but writes the page's address into FILE instead of
 * opening a browser (for the tests). */
#define WIN32_LEAN_AND_MEAN
#define _CRT_RAND_S
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "swf_record.h"

/* The packed web player (bundle.S). */
extern const uint8_t orv_bundle[] __asm__("orv_bundle");
/* The bundle stores no total length. wWinMain takes it as the distance between this symbol and the
   start symbol. */
extern const uint8_t orv_bundle_end[] __asm__("orv_bundle_end");

/* One entry of the server's table. The name is what follows the token in the request path, such as
   "index.html" or "ruffle/ruffle.js". The entry keeps the pointer it was given, so the bytes must
   stay allocated while the server runs. */
typedef struct served_file {
  char name[96];
  const char* type;
  uint8_t* data;
  size_t size;
} served_file;

/* Filled on the main thread before start_server creates the accept thread, then read by the
   connection threads without a lock, so nothing may be added once the server runs. The page and
   the movie take two of the 32 slots, which leaves 30 for the web player. */
static served_file g_files[32];
static int g_file_count;
/* Four random 32-bit values at 8 hex digits apiece: 32 characters and the terminator. */
static char g_token[33];
static unsigned short g_port;
static wchar_t g_url[160];
/* The accept thread blocks on this socket. Closing it at the end of wWinMain is what makes that
   thread return. */
static SOCKET g_listener = INVALID_SOCKET;

static void show_error(const wchar_t* caption, const char* text) {
  wchar_t wide[512];
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 512);
  MessageBoxW(NULL, wide, caption, MB_OK | MB_ICONERROR);
}

/* Tries the given language first, then lets the system choose one. The result points into the
   loaded program itself, so there is nothing to free and the record's pointers into it stay valid
   until the process ends. Note the swapped arguments: FindResourceExW takes the type before the
   name, FindResourceW the name before the type. */
static int load_resource(const wchar_t* type, const wchar_t* name, WORD lang, const uint8_t** data, size_t* size) {
  HRSRC found = FindResourceExW(NULL, type, name, lang);
  HGLOBAL loaded;
  if (!found) found = FindResourceW(NULL, name, type);
  if (!found) return 0;
  loaded = LoadResource(NULL, found);
  if (!loaded) return 0;
  *data = (const uint8_t*)LockResource(loaded);
  *size = SizeofResource(NULL, found);
  return *data != NULL;
}

static int write_whole_path(const wchar_t* path, const void* data, size_t size) {
  HANDLE f;
  DWORD done = 0;
  BOOL ok;
  f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) return 0;
  /* An empty caption is valid: the write is skipped, done stays 0 and equals size, and an empty
     file counts as success. */
  ok = size == 0 || WriteFile(f, data, (DWORD)size, &done, NULL);
  CloseHandle(f);
  return ok && done == size;
}

static int write_whole(const wchar_t* dir, const wchar_t* name, const void* data, size_t size) {
  wchar_t path[MAX_PATH * 2];
  _snwprintf(path, MAX_PATH * 2, L"%ls\\%ls", dir, name);
  path[MAX_PATH * 2 - 1] = 0;
  return write_whole_path(path, data, size);
}

static int dump(const wchar_t* dir, const orv_record* rec) {
  uint8_t flags[4];
  /* Low byte first, as in the record: flags 0x14 become the bytes 14 00 00 00. */
  flags[0] = (uint8_t)rec->flags;
  flags[1] = (uint8_t)(rec->flags >> 8);
  flags[2] = (uint8_t)(rec->flags >> 16);
  flags[3] = (uint8_t)(rec->flags >> 24);
  /* The result is ignored because the directory may exist already. If it could not be made,
     opening the first file fails and dump returns 0. */
  CreateDirectoryW(dir, NULL);
  return write_whole(dir, L"flags", flags, 4) && write_whole(dir, L"caption", rec->caption, rec->caption_size) &&
         write_whole(dir, L"movie.swf", rec->swf, rec->swf_size);
}

/* The type has to be right because the responses carry "nosniff": a browser then refuses a script
   that is not labelled as JavaScript. Streaming compilation of WebAssembly likewise needs
   application/wasm. The last dot decides, so "a.js.map" is plain text. */
static const char* content_type(const char* name) {
  const char* dot = strrchr(name, '.');
  if (!dot) return "application/octet-stream";
  if (!strcmp(dot, ".html")) return "text/html; charset=utf-8";
  if (!strcmp(dot, ".js")) return "text/javascript";
  if (!strcmp(dot, ".wasm")) return "application/wasm";
  if (!strcmp(dot, ".swf")) return "application/x-shockwave-flash";
  return "text/plain; charset=utf-8";
}

/* Stores the pointer, not a copy. A full table or a name of 96 bytes or more gives 0 and leaves
   the table as it was, so the strcpy below fits with its terminator. */
static int add_file(const char* name, uint8_t* data, size_t size) {
  served_file* f;
  if (g_file_count >= (int)(sizeof g_files / sizeof g_files[0]) || strlen(name) >= sizeof f->name) return 0;
  f = &g_files[g_file_count++];
  strcpy(f->name, name);
  f->type = content_type(name);
  f->data = data;
  f->size = size;
  return 1;
}

/* The web player, as the build packed it: "ORVB", UI32 count, then per file
 * UI16 name length, the name, UI32 size, UI32 packed size, zlib data. */
static int unpack_bundle(const uint8_t* p, size_t size) {
  /* The signature and the count take the first 8 bytes. From here on pos never passes size, so
     "size - pos" cannot wrap around, and each check compares with what is left instead of adding
     to pos. */
  size_t pos = 8;
  uint32_t count, i;
  if (size < 8 || memcmp(p, "ORVB", 4) != 0) return 0;
  count = (uint32_t)p[4] | ((uint32_t)p[5] << 8) | ((uint32_t)p[6] << 16) | ((uint32_t)p[7] << 24);
  for (i = 0; i < count; ++i) {
    char name[96] = "ruffle/";
    size_t len, raw, packed;
    uLongf got;
    uint8_t* data;
    if (size - pos < 2) return 0;
    len = p[pos] | (p[pos + 1] << 8);
    pos += 2;
    /* Covers the name and the two 4-byte sizes after it in one test. With the 7 bytes of
       "ruffle/", 80 name bytes and the terminator, at most 88 of the 96 bytes in name are used. */
    if (len == 0 || len > 80 || size - pos < len + 8) return 0;
    memcpy(name + 7, p + pos, len);
    name[7 + len] = 0;
    pos += len;
    raw = (size_t)p[pos] | ((size_t)p[pos + 1] << 8) | ((size_t)p[pos + 2] << 16) | ((size_t)p[pos + 3] << 24);
    packed = (size_t)p[pos + 4] | ((size_t)p[pos + 5] << 8) | ((size_t)p[pos + 6] << 16) | ((size_t)p[pos + 7] << 24);
    pos += 8;
    if (packed > size - pos || raw > 256u * 1024 * 1024) return 0;
    /* malloc(0) may return NULL, which would look like a lack of memory, so an empty file gets one
       byte. */
    data = (uint8_t*)malloc(raw ? raw : 1);
    got = (uLongf)raw;
    /* got goes in as the room in data and comes back as the bytes written. A stream that yields
       less than the declared size is refused like a damaged one. */
    if (!data || uncompress(data, &got, p + pos, (uLong)packed) != Z_OK || got != raw) return 0;
    pos += packed;
    if (!add_file(name, data, raw)) return 0;
  }
  return count > 0;
}

/* Adds text to a growing string that stays terminated. When the room runs out it asks for twice
   what is needed: 10 bytes held and 20 to add need 31, so it takes 62. The first call may pass a
   NULL buffer with cap 0, since realloc then allocates. */
static void append(char** buf, size_t* len, size_t* cap, const char* text) {
  size_t n = strlen(text);
  if (*len + n + 1 > *cap) {
    size_t want = (*len + n + 1) * 2;
    char* grown = (char*)realloc(*buf, want);
    if (!grown) return;
    *buf = grown;
    *cap = want;
  }
  memcpy(*buf + *len, text, n + 1);
  *len += n;
}

/* The page: the movie in the web player, set up as the options say. */
static char* make_page(const orv_record* rec, const orv_movie* movie) {
  char* page = NULL;
  size_t len = 0, cap = 0, i;
  char line[768];
  append(&page, &len, &cap,
         "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>");
  /* The caption is not terminated, so its size ends the loop. Going byte by byte keeps UTF-8
     intact, because the bytes of multi-byte characters are all 0x80 or above and match none of the
     escaped ones. Zero bytes are left out. */
  for (i = 0; i < rec->caption_size; ++i) {
    char c[2] = {(char)rec->caption[i], 0};
    switch (c[0]) {
      case '&': append(&page, &len, &cap, "&amp;"); break;
      case '<': append(&page, &len, &cap, "&lt;"); break;
      case '>': append(&page, &len, &cap, "&gt;"); break;
      case '"': append(&page, &len, &cap, "&quot;"); break;
      case 0: break;
      default: append(&page, &len, &cap, c);
    }
  }
  append(&page, &len, &cap,
         "</title>\n<style>html,body{margin:0;height:100%;background:#000;overflow:hidden}"
         "#movie{display:flex;align-items:center;justify-content:center;width:100%;height:100%}</style>\n"
         "<script src=\"ruffle/ruffle.js\"></script>\n</head><body><div id=\"movie\"></div>\n<script>\n");
  /* The comparisons turn flag bits into 0 or 1 for the script. Flags 0x14 with a 550 by 400 stage
     give fullScreen 0, menu 0, play 1, natural 1, width 550, height 400. */
  snprintf(line, sizeof line,
           "var options = {fullScreen: %d, menu: %d, play: %d, natural: %d, width: %u, height: %u};\n",
           (rec->flags & ORV_FLAG_FULL_SCREEN) != 0, (rec->flags & ORV_FLAG_SHOW_MENU) != 0,
           (rec->flags & ORV_FLAG_PLAY) != 0, (rec->flags & ORV_FLAG_HUNDRED_PERCENT) != 0, movie->width,
           movie->height);
  append(&page, &len, &cap, line);
  /* A stage size of 0, which orv_movie_prepare reports for an unusable rectangle, makes the player
     fill the window even when natural is set. The paths are relative, so they resolve below the
     token of the page's own address. */
  append(&page, &len, &cap,
         "(function () {\n"
         "  var player = window.RufflePlayer.newest().createPlayer();\n"
         "  if (options.natural && options.width && options.height) {\n"
         "    player.style.width = options.width + 'px'; player.style.height = options.height + 'px';\n"
         "  } else { player.style.width = '100%'; player.style.height = '100%'; }\n"
         "  document.getElementById('movie').appendChild(player);\n"
         "  player.ruffle().load({url: 'movie.swf', publicPath: 'ruffle/',\n"
         "    autoplay: options.play ? 'on' : 'off', contextMenu: options.menu ? 'on' : 'off',\n"
         "    scale: options.natural ? 'noScale' : 'showAll', allowFullscreen: true,\n"
         "    unmuteOverlay: 'hidden', splashScreen: false, openUrlMode: 'confirm', allowNetworking: 'internal'});\n"
         "  if (options.fullScreen) {\n"
         "    // A page may go full screen only when the user does something.\n"
         "    var once = function () {\n"
         "      document.removeEventListener('pointerdown', once, true);\n"
         "      var e = document.documentElement;\n"
         "      if (e.requestFullscreen) e.requestFullscreen().catch(function () {});\n"
         "    };\n"
         "    document.addEventListener('pointerdown', once, true);\n"
         "  }\n"
         "})();\n</script></body></html>\n");
  return page;
}

static void send_all(SOCKET s, const char* data, size_t size) {
  while (size > 0) {
    /* send takes an int and may accept less than it was offered, so the data goes out in pieces of
       at most 1 MiB and advances by what was really sent. */
    int chunk = size > 1 << 20 ? 1 << 20 : (int)size;
    int sent = send(s, data, chunk, 0);
    if (sent <= 0) return;
    data += sent;
    size -= (size_t)sent;
  }
}

/* Handles one request on its own thread and owns the socket passed in arg. It reads the request
   head, looks the name up in g_files, answers with the file or a 404, and closes the connection. */
static DWORD WINAPI serve_one(LPVOID arg) {
  SOCKET s = (SOCKET)(UINT_PTR)arg;
  char req[8192], host[64], head[512];
  int got = 0, n, i, head_only;
  DWORD timeout = 15000;
  const served_file* file = NULL;
  /* A client that connects and sends nothing makes recv fail after 15 seconds instead of holding
     the thread forever. */
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
  /* A head may arrive in several pieces, so reading goes on until the blank line. One byte of req
     stays free for the terminator that strstr needs. */
  while (got < (int)sizeof req - 1) {
    n = recv(s, req + got, (int)sizeof req - 1 - got, 0);
    if (n <= 0) break;
    got += n;
    req[got] = 0;
    if (strstr(req, "\r\n\r\n")) break;
  }
  req[got] = 0;
  head_only = strncmp(req, "HEAD ", 5) == 0;
  snprintf(host, sizeof host, "\r\nHost: 127.0.0.1:%u\r\n", g_port);
  /* Only this player's path on this address (a page elsewhere that points
   * a name at 127.0.0.1 sends another Host). */
  if ((head_only || strncmp(req, "GET ", 4) == 0) && strstr(req, host)) {
    const char* path = req + (head_only ? 5 : 4);
    size_t tl = strlen(g_token);
    if (path[0] == '/' && strncmp(path + 1, g_token, tl) == 0 && path[1 + tl] == '/') {
      /* Skips the slash, the token and the second slash: 34 characters for a 32-character token.
         The name then ends at a blank, "?" or "#", so "index.html?x=1" finds "index.html". Without
         such an end nl is 0 and no file matches. */
      const char* name = path + 2 + tl;
      const char* end = strpbrk(name, " ?#");
      size_t nl = end ? (size_t)(end - name) : 0;
      for (i = 0; i < g_file_count; ++i)
        if (strlen(g_files[i].name) == nl && strncmp(g_files[i].name, name, nl) == 0) file = &g_files[i];
    }
  }
  if (file) {
    snprintf(head, sizeof head,
             "HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %lu\r\nCache-Control: no-store\r\n"
             "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n",
             file->type, (unsigned long)file->size);
    send_all(s, head, strlen(head));
    if (!head_only) send_all(s, (const char*)file->data, file->size);
  } else {
    static const char missing[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send_all(s, missing, sizeof missing - 1);
  }
  /* Signals the end of the data to the client before the socket is closed. */
  shutdown(s, SD_SEND);
  closesocket(s);
  return 0;
}

static DWORD WINAPI serve(LPVOID unused) {
  (void)unused;
  for (;;) {
    SOCKET s = accept(g_listener, NULL, NULL);
    HANDLE t;
    if (s == INVALID_SOCKET) return 0;
    /* The socket travels in the thread's pointer argument. After this serve_one closes it; if no
       thread starts, it is closed here. */
    t = CreateThread(NULL, 0, serve_one, (LPVOID)(UINT_PTR)s, 0, NULL);
    if (t) CloseHandle(t);
    else closesocket(s);
  }
}

/* Prepares the shared address data in a fixed order: the port is known only after bind, g_url
   needs the port and the token, and the accept thread comes last because requests are checked
   against both. */
static int start_server(void) {
  WSADATA wsa;
  struct sockaddr_in a;
  int alen = sizeof a, i;
  HANDLE t;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 0;
  g_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (g_listener == INVALID_SOCKET) return 0;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  /* Port 0 asks the system for a free one; getsockname reads back which it was. */
  a.sin_port = 0;
  if (bind(g_listener, (struct sockaddr*)&a, sizeof a) != 0 || listen(g_listener, 16) != 0 ||
      getsockname(g_listener, (struct sockaddr*)&a, &alen) != 0)
    return 0;
  g_port = ntohs(a.sin_port);
  for (i = 0; i < 4; ++i) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) return 0;
    /* Each piece writes 8 digits and a terminator, which the next piece overwrites. The last one
       lands in g_token[32]. */
    snprintf(g_token + 8 * i, 9, "%08x", r);
  }
  _snwprintf(g_url, 160, L"http://127.0.0.1:%u/%hs/index.html", g_port, g_token);
  g_url[159] = 0;
  t = CreateThread(NULL, 0, serve, NULL, 0, NULL);
  if (!t) return 0;
  CloseHandle(t);
  return 1;
}

static void open_browser(HWND owner) {
  ShellExecuteW(owner, L"open", g_url, NULL, NULL, SW_SHOWNORMAL);
}

#define ID_OPEN_AGAIN 101

static LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
      HWND text = CreateWindowW(L"STATIC", L"The movie plays in your web browser. Close this window to end it.",
                                WS_CHILD | WS_VISIBLE, 12, 12, 356, 36, w, NULL, NULL, NULL);
      /* For a child window the menu argument is its identifier, which comes back in the low word
         of WM_COMMAND. */
      HWND again = CreateWindowW(L"BUTTON", L"Open the movie again", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 12, 56,
                                 180, 28, w, (HMENU)(INT_PTR)ID_OPEN_AGAIN, NULL, NULL);
      SendMessageW(text, WM_SETFONT, (WPARAM)font, TRUE);
      SendMessageW(again, WM_SETFONT, (WPARAM)font, TRUE);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == ID_OPEN_AGAIN) open_browser(w);
      return 0;
    case WM_DESTROY:
      /* Posts the message that makes GetMessageW return 0, which ends the loop in wWinMain and so
         the server. */
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

/* Returns a calloc'd title. The caption has no terminator, so its size is passed: the first call
   counts the wide characters, the second converts them, and the extra zeroed element ends the
   text. A caption that converts to nothing falls through to the program's file name. */
static wchar_t* window_title(const orv_record* rec) {
  wchar_t* title;
  int n;
  if (rec->caption_size > 0) {
    n = MultiByteToWideChar(CP_UTF8, 0, (const char*)rec->caption, (int)rec->caption_size, NULL, 0);
    title = (wchar_t*)calloc((size_t)n + 1, sizeof(wchar_t));
    if (title) MultiByteToWideChar(CP_UTF8, 0, (const char*)rec->caption, (int)rec->caption_size, title, n);
    if (title && title[0]) return title;
    free(title);
  }
  /* No caption: the program's own name. */
  title = (wchar_t*)calloc(MAX_PATH + 1, sizeof(wchar_t));
  if (title) {
    wchar_t path[MAX_PATH + 1] = {0};
    wchar_t* base;
    GetModuleFileNameW(NULL, path, MAX_PATH);
    base = wcsrchr(path, L'\\');
    wcscpy(title, base ? base + 1 : path);
  }
  return title;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE prev, PWSTR cmd, int show) {
  const uint8_t* data = NULL;
  size_t size = 0;
  orv_record rec;
  orv_movie movie;
  int argc = 0, rc;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  wchar_t* title;
  WNDCLASSW wc;
  HWND w;
  MSG m;
  char* page;
  (void)prev;
  (void)cmd;

  /* The order of the steps matters: the record must be valid before its caption can title later
     messages, and the file table must be complete before the server starts. */
  if (!load_resource(L"SWF", MAKEINTRESOURCEW(110), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), &data, &size)) {
    show_error(L"Movie player", "This program holds no movie.");
    return 1;
  }
  rc = orv_record_read(data, size, &rec);
  if (rc != ORV_RECORD_OK) {
    show_error(L"Movie player", orv_record_error(rc));
    return 1;
  }
  /* Comes before the movie is unpacked, so a dump shows the record's own bytes and needs neither
     web player nor window. With fewer than two arguments the switch is ignored and the movie
     plays. */
  if (argc >= 3 && wcscmp(argv[1], L"--dump") == 0) return dump(argv[2], &rec) ? 0 : 1;

  title = window_title(&rec);
  /* A movie without the loop flag gets a stop action in its last frame. */
  rc = orv_movie_prepare(rec.swf, rec.swf_size, !(rec.flags & ORV_FLAG_LOOP), &movie);
  if (rc != ORV_RECORD_OK) {
    show_error(title, orv_record_error(rc));
    return 1;
  }
  if (!unpack_bundle(orv_bundle, (size_t)(orv_bundle_end - orv_bundle))) {
    show_error(title, "This program carries no web player for its movie.");
    return 1;
  }
  page = make_page(&rec, &movie);
  /* page and movie.data now belong to the file table and are not freed while the player runs. */
  if (!page || !add_file("index.html", (uint8_t*)page, strlen(page)) ||
      !add_file("movie.swf", movie.data, movie.size) || !start_server()) {
    show_error(title, "The movie could not be offered to the web browser.");
    return 1;
  }

  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(NULL, IDC_ARROW);
  wc.hIcon = LoadIcon(NULL, IDI_APPLICATION);
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"OrvantoMoviePlayer";
  RegisterClassW(&wc);
  w = CreateWindowW(wc.lpszClassName, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                    CW_USEDEFAULT, CW_USEDEFAULT, 400, 140, NULL, NULL, instance, NULL);
  if (!w) return 1;
  ShowWindow(w, show);
  UpdateWindow(w);
  /* The server is already listening here, so the address can be used as soon as the file holds it.
     The file gets no terminator. */
  if (argc >= 3 && wcscmp(argv[1], L"--serve") == 0) {
    char url[160];
    WideCharToMultiByte(CP_UTF8, 0, g_url, -1, url, sizeof url, NULL, NULL);
    if (!write_whole_path(argv[2], url, strlen(url))) return 1;
  } else {
    open_browser(w);
  }
  /* Ends on 0 for the quit message and also on -1 for an error. */
  while (GetMessageW(&m, NULL, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  closesocket(g_listener);
  WSACleanup();
  return 0;
}

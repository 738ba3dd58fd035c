/*
 * Runs the application's single GTK window with a WebKit view. It serves the embedded files on the
 * custom scheme, injects the script interface into allowed top frames, and routes each script
 * message through InvokeRouter to the built-in groups and the added plugins. Impl is both the
 * ShellServices the plugins see and the PageSink that EventHub evaluates into. run wires the
 * permissions and built-in groups, runs each plugin's setup, builds the window and blocks in
 * gtk_main. After the loop it closes the queue and either returns the exit code or replaces the
 * process to restart.
 */
#include "platform/shell/webview_app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/shell/app_info_commands.h"
#include "platform/shell/asset_response.h"
#include "platform/shell/event_hub.h"
#include "platform/shell/invoke_key.h"
#include "platform/shell/main_loop_queue.h"
#include "platform/shell/page_origin.h"
#include "platform/shell/path_commands.h"
#include "platform/shell/script_interface.h"
#include "platform/shell/window_commands.h"

namespace corvanite::platform {

namespace {
// The only window label; window_for answers every other label with null.
constexpr const char* kMainLabel = "main";

void diagnostic(std::string_view line) { std::fprintf(stderr, "corvanite: %.*s\n", static_cast<int>(line.size()), line.data()); }
}  // namespace

struct WebviewApp::Impl : ShellServices, PageSink {
  // Members initialise in declaration order, so key exists before router copies it, and queue
  // exists before events keeps a reference to it.
  explicit Impl(Options o)
      : options(std::move(o)), key(make_invoke_key()), router(key), events(queue, *this),
        window_commands([this](std::string_view label) { return window_for(label); }) {}

  // Filled in by run; members that read the configuration or permissions must not be called before
  // that.
  AppContext context;
  Options options;
  std::string key;
  MainLoopQueue queue;
  InvokeRouter router;
  EventHub events;
  WindowCommands window_commands;
  std::unique_ptr<AppInfoCommands> app_info;
  std::unique_ptr<PathCommands> paths;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::function<void(WebviewApp&)> setup_hook;
  std::vector<std::function<void(const std::string&, WindowEvent)>> window_handlers;
  WebviewApp* owner = nullptr;

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
  bool running = false;
  // exit_code and restart are read by run only after gtk_main returns.
  int exit_code = 0;
  bool restart = false;

  GtkWindow* window_for(std::string_view label) { return label == kMainLabel ? window : nullptr; }

  // ShellServices
  void post_to_main(std::function<void()> task) override { queue.post(std::move(task)); }
  bool emit(std::string_view event, std::string json_payload) override {
    return events.emit(event, std::move(json_payload));
  }
  std::shared_ptr<ChannelSender> channel(const nlohmann::json& argument) override { return events.channel(argument); }
  // Each window call returns false for any label but main, and also once on_destroy has nulled the
  // window.
  bool unminimize_window(std::string_view label) override {
    GtkWindow* w = window_for(label);
    if (w) gtk_window_deiconify(w);
    return w != nullptr;
  }
  bool show_window(std::string_view label) override {
    GtkWindow* w = window_for(label);
    if (w) gtk_widget_show_all(GTK_WIDGET(w));
    return w != nullptr;
  }
  bool focus_window(std::string_view label) override {
    GtkWindow* w = window_for(label);
    if (w) {
      gtk_window_present(w);
      // Focus goes to the web view so keyboard input reaches the page.
      if (view) gtk_widget_grab_focus(GTK_WIDGET(view));
    }
    return w != nullptr;
  }
  void exit_app(int code) override {
    exit_code = code;
    quit();
  }
  void restart_app() override {
    restart = true;
    quit();
  }
  // Follows context.configuration, so it is valid only once run has set the context.
  const std::string& bundle_identifier() const override { return context.configuration->identifier; }
  nlohmann::json plugin_settings(std::string_view plugin) const override {
    for (const auto& [name, settings] : context.configuration->plugins)
      if (name == plugin) return settings;
    // A JSON null, the value ShellServices documents for a plugin without settings.
    return nullptr;
  }

  void quit() {
    // Deferred: the command that asked has answered first.
    g_idle_add([](void*) -> gboolean {
      // Quits the innermost gtk_main; the idle source runs once.
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, nullptr);
  }

  // PageSink
  bool page_allowed() const override {
    // No view, no URI yet, or a page outside the app origin and the allowed remote origins: no
    // event is evaluated.
    if (view == nullptr) return false;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri == nullptr) return false;
    const auto page = context_of_page(uri);
    if (page.local) return true;
    for (const auto& origin : allowed_remote_origins())
      if (origin == page.remote_origin) return true;
    return false;
  }
  void evaluate(std::string script) override {
    // No cancellable and no callback, so the script's result or error is never seen here.
    if (view) webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                                  nullptr, nullptr, nullptr, nullptr);
  }

  // The development server's origins: the only pages besides ours that get the interface.
  const std::vector<std::string>& allowed_remote_origins() const { return context.permissions->remote_origins(); }

  void notify(WindowEvent event) {
    // Handlers run in the order they were added, always with the label main.
    for (auto& handler : window_handlers) handler(kMainLabel, event);
  }

  // The custom scheme: every response carries the content-security policy.
  static void serve(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto origin = origin_of(uri ? uri : "");
    AssetResponse asset;
    if (origin && *origin == kAppOrigin)
      asset = asset_response(self->context.assets, webkit_uri_scheme_request_get_path(request));
    // g_bytes_new copies the body, so asset may go out of scope before WebKit reads the stream.
    GBytes* bytes = g_bytes_new(asset.body.data(), asset.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                self->context.configuration->content_security_policy.c_str());
    soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
    // nosniff keeps the view from guessing a type other than the one sent.
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* self = static_cast<Impl*>(data);
    JSCContext* js = jsc_value_get_context(value);
    // The reply and its JS context are kept alive until the sink answers, which may be long after
    // on_message returns.
    webkit_script_message_reply_ref(reply);
    g_object_ref(js);
    // The sink wraps each answer as {"ok": value} or {"err": text}, the shape the page's invoke
    // unwraps.
    Reply answer([reply, js](bool ok, std::string body) {
      // A reply dropped on another thread at shutdown is not sent: WebKit is main-thread only.
      if (!g_main_context_is_owner(g_main_context_default())) return;
      nlohmann::json envelope = nlohmann::json::object();
      if (ok) {
        auto parsed = nlohmann::json::parse(body, nullptr, false);
        // A resolve whose body is not JSON text becomes an error for the page rather than
        // malformed output.
        if (parsed.is_discarded()) {
          envelope["err"] = "the command answered something that is not JSON";
        } else {
          envelope["ok"] = std::move(parsed);
        }
      } else {
        envelope["err"] = body;
      }
      wipe_string(body);
      // The replace handler swaps invalid UTF-8 in strings for the replacement character instead
      // of throwing.
      std::string text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      JSCValue* result = jsc_value_new_string(js, text.c_str());
      wipe_string(text);
      webkit_script_message_reply_return_value(reply, result);
      g_object_unref(result);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
    IncomingMessage message;
    // A message that is not a string leaves the text empty, which the router refuses as not a
    // message.
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      message.text = text;
      // The copy WebKit handed out holds the key, so it is zeroed before it is freed.
      std::fill(text, text + std::strlen(text), '\0');
      g_free(text);
    }
    // The URL is read from the view, not from the message, so the page cannot claim another
    // origin.
    const char* uri = self->view ? webkit_web_view_get_uri(self->view) : nullptr;
    message.page_url = uri ? uri : "";
    message.window_label = kMainLabel;
    try {
      self->router.dispatch(std::move(message), answer);
    } catch (const std::exception& e) {  // nothing may unwind into WebKit
      answer.reject(e.what());
    }
    // TRUE tells WebKit that the reply will be given, now or later, through answer.
    return TRUE;
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Impl*>(data)->notify(WindowEvent::CloseRequested);
    return FALSE;  // the close goes on
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->notify(WindowEvent::Destroyed);
    // Nulling window and view makes window_for, page_allowed and evaluate inert after destruction,
    // and keeps run from destroying the window again.
    self->window = nullptr;
    self->view = nullptr;
    if (gtk_main_level() > 0) gtk_main_quit();  // the last window closed
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A committed load means a new document whose listeners have not registered yet, so the old
    // listener ids are dropped.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Impl*>(data)->events.forget_listeners();
  }

  // The web view asks to close (its automation or the page's own window.close): the same as the
  // window's close button, so the window-event handlers see the request.
  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->window) gtk_window_close(self->window);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    // Pages open no windows of their own: outside links go through the opener and its scope.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // FALSE leaves every other decision to WebKit's default handling.
    return FALSE;
  }

  static WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data) {
    // Automation never gets a second view: each request returns the single view, or null once it
    // is destroyed.
    return static_cast<Impl*>(data)->view;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Corvanite");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
  }

  void build_window() {
    const config::WindowSettings* settings = context.configuration->window(kMainLabel);
    // An empty data_directory gives a default data manager. Otherwise data and cache live under
    // it, e.g. /d and /d/cache.
    WebKitWebsiteDataManager* data_manager =
        options.data_directory.empty()
            ? webkit_website_data_manager_new(nullptr)
            : webkit_website_data_manager_new("base-data-directory", options.data_directory.c_str(),
                                              "base-cache-directory", (options.data_directory + "/cache").c_str(),
                                              nullptr);
    web_context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    // The scheme is marked secure and CORS-enabled before its handler is registered.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
    webkit_web_context_register_uri_scheme(web_context, std::string(kAppScheme).c_str(), &Impl::serve, this, nullptr);
    if (options.allow_automation) {
      webkit_web_context_set_automation_allowed(web_context, TRUE);
      g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Registered with reply, so on_message answers the page's promise through a
    // WebKitScriptMessageReply.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, std::string(kMessageHandlerName).c_str(),
                                                                           nullptr);
    g_signal_connect(content, ("script-message-with-reply-received::" + std::string(kMessageHandlerName)).c_str(),
                     G_CALLBACK(on_message), this);
    // Allowed pages only, top frame only: no other page or frame ever holds the key. WebKit's URL
    // patterns cannot name a port, so the script itself checks the origin as well.
    std::vector<std::string> origins = {std::string(kAppOrigin)};
    for (const auto& origin : allowed_remote_origins()) origins.push_back(origin);
    std::vector<std::string> patterns;
    for (const auto& origin : origins) {
      const auto host_start = origin.find("://") + 3;
      const auto port = origin.find(':', host_start);
      patterns.push_back(origin.substr(0, port) + "/*");
    }
    std::vector<const char*> allow;
    for (const auto& p : patterns) allow.push_back(p.c_str());
    // WebKit takes the patterns as a null-terminated array.
    allow.push_back(nullptr);
    std::string source = script_interface_source(key, origins);
    // Plugin scripts follow the interface in the same user script, in the order the plugins were
    // added, so they run after __CORVANITE__ exists.
    for (const auto& plugin : plugins) source += plugin->init_script();
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // This local copy holds the key and is wiped once the user script is built.
    wipe_string(source);

    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
    // Page scripts cannot open windows themselves, matching the new-window refusal in
    // on_decide_policy.
    webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
    if (std::getenv("CORVANITE_CONSOLE_TO_STDOUT"))  // diagnostics for developers and tests
      webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                        content, "settings", web_settings, "is-controlled-by-automation",
                                        options.allow_automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    g_object_unref(web_settings);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);

    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // Without settings for main, the title is the product name and the window keeps GTK's
    // defaults.
    gtk_window_set_title(window, settings ? settings->title.c_str() : context.configuration->product_name.c_str());
    if (settings) {
      gtk_window_set_default_size(window, static_cast<int>(settings->width), static_cast<int>(settings->height));
      // Geometry hints are set only when a minimum was given; a missing side counts as 0.
      if (settings->min_width || settings->min_height) {
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(settings->min_width.value_or(0));
        hints.min_height = static_cast<int>(settings->min_height.value_or(0));
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
      }
      if (settings->center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
      gtk_window_set_resizable(window, settings->resizable);
      gtk_window_set_decorated(window, settings->flag("decorations"));
      gtk_window_set_deletable(window, settings->flag("closable"));
      if (settings->maximized) gtk_window_maximize(window);
      if (settings->flag("fullscreen")) gtk_window_fullscreen(window);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
    const std::string start =
        std::string(kAppOrigin) + "/" + (settings && !settings->url.empty() ? settings->url : "index.html");
    webkit_web_view_load_uri(view, start.c_str());
    // The window is shown unless its settings turn visible off.
    if (!settings || settings->flag("visible")) gtk_widget_show_all(GTK_WIDGET(window));
  }
};

WebviewApp::WebviewApp(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->owner = this;
  impl_->router.set_diagnostics(diagnostic);
  // Events and window commands are registered here; app info and paths wait for run, which has the
  // configuration.
  impl_->router.add_plugin(impl_->events);
  impl_->router.add_plugin(impl_->window_commands);
}

WebviewApp::~WebviewApp() {
  // Closing first means no queued task runs once the plugins are gone.
  impl_->queue.close();
  impl_->plugins.clear();
}

void WebviewApp::add_plugin(std::unique_ptr<Plugin> plugin) {
  // The router keeps a raw pointer, and the vector keeps the plugin alive for it.
  impl_->router.add_plugin(*plugin);
  impl_->plugins.push_back(std::move(plugin));
}

void WebviewApp::set_setup_hook(std::function<void(WebviewApp&)> hook) { impl_->setup_hook = std::move(hook); }

void WebviewApp::add_window_event_handler(std::function<void(const std::string&, WindowEvent)> handler) {
  impl_->window_handlers.push_back(std::move(handler));
}

void WebviewApp::set_command_handler(AppCommandHandler handler) { impl_->router.set_app_handler(std::move(handler)); }

ShellServices& WebviewApp::services() { return *impl_; }

const std::string& WebviewApp::invoke_key() const { return impl_->key; }

int WebviewApp::run(AppContext context, std::string* error) {
  Impl& app = *impl_;
  app.context = context;
  // The router keeps the permission set by address, so it must outlive run.
  app.router.set_permissions(*context.permissions);
  app.app_info = std::make_unique<AppInfoCommands>(*context.configuration);
  app.paths = std::make_unique<PathCommands>(context.configuration->identifier);
  app.router.add_plugin(*app.app_info);
  app.router.add_plugin(*app.paths);
  // Setups run in the order the plugins were added, before GTK is initialised; the first false
  // ends the launch with that plugin's exit code.
  for (auto& plugin : app.plugins) {
    int code = 0;
    if (!plugin->setup(app, code)) return code;  // e.g. a second instance that handed over
  }
  // Fails without a display; nothing has been built yet, so returning is enough.
  if (!gtk_init_check(nullptr, nullptr)) {
    if (error) *error = "cannot open the display";
    return 1;
  }
  g_set_prgname(app.context.configuration->identifier.c_str());
  g_set_application_name(app.context.configuration->product_name.c_str());
  app.build_window();
  // The hook runs once the window and view exist, before the loop starts.
  if (app.setup_hook) app.setup_hook(*this);
  gtk_main();
  // Drops any task still pending, so none runs after the loop has ended.
  app.queue.close();
  if (app.window) gtk_widget_destroy(GTK_WIDGET(app.window));
  if (app.restart) {
    // Everything that names this instance (the single-instance lock and socket) goes first, so that
    // the new process starts as the first instance.
    app.plugins.clear();
    std::vector<char*> argv;
    for (auto& a : app.options.argv) argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv replaces the process with this executable and the saved arguments, and it returns only
    // on failure.
    execv("/proc/self/exe", argv.data());
    if (error) *error = "cannot restart the application";
    return 1;
  }
  return app.exit_code;
}

}  // namespace corvanite::platform

/*
 * Runs a real nginx out of a temporary folder, leaving the system-dependent work to nginx_backend.
 * Start writes a configuration for a newly picked port, launches the server and polls until that
 * port answers. process_ links the steps: Launch sets it, and -1 tells Stop that there is nothing
 * to end.
 */
#include "testing/nginx_server.h"

#include <chrono>
#include <thread>

#include "testing/test_support.h"

namespace http_test {

Nginx::~Nginx() {
  // The server must go first: its logs lie in the folder, and End is given the folder's names.
  Stop();
  if (!folder_.empty()) test_support::RemoveTree(folder_);
}

bool Nginx::Start(std::string* why) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  folder_ = test_support::MakeTemporaryFolder();
  nginx_folder_ = folder_.empty() ? "" : nginx_backend::NginxNameOf(folder_);
  if (nginx_folder_.empty()) {
    *why = "not under Wine: no Unix name for " + folder_;
    return false;
  }
  if (nginx_folder_.back() != '/') nginx_folder_ += '/';
  test_support::CreateFolder(folder_ + "root");
  // FreePort does not hold the port it finds, so another program can take it before nginx listens;
  // each attempt picks anew and rewrites the configuration. 300 waits of 10 ms give an attempt
  // about 3 seconds.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    test_support::WriteBytes(folder_ + "nginx.conf", Config());
    if (!nginx_backend::Launch(nginx_folder_, &process_, why)) return false;
    for (int wait = 0; wait < 300; ++wait) {
      if (Accepts(port_)) return true;
      if (nginx_backend::HasEnded(process_)) {  // the port was taken: another one
        process_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *why = "nginx does not answer on port " + std::to_string(port_) + ": " +
           test_support::ReadBytes(folder_ + "error.log");
    // Does nothing when the server had already ended, as process_ is -1 by then.
    Stop();
  }
  return false;
}

void Nginx::Stop() {
  if (process_ == -1) return;
  nginx_backend::End(process_, folder_, nginx_folder_, port_);
  process_ = -1;
}

std::string Nginx::AccessLog() const { return test_support::ReadBytes(folder_ + "access.log"); }

namespace {

// The server's configuration; "@FOLDER@" stands for its folder as nginx
// names it, "@PORT@" for its port.
const char kConfig[] =
    "daemon off;\n"
    "master_process off;\n"
    "pid @FOLDER@nginx.pid;\n"
    "error_log @FOLDER@error.log;\n"
    "events { worker_connections 256; }\n"
    "http {\n"
    "  log_format connections '$connection $request_method $status';\n"
    "  access_log @FOLDER@access.log connections;\n"
    "  client_body_temp_path @FOLDER@body;\n"
    "  keepalive_requests 10000;\n"
    "  server {\n"
    "    listen 127.0.0.1:@PORT@;\n"
    "    root @FOLDER@root;\n"
    "    client_max_body_size 64m;\n"
    "    location / {\n"
    "      dav_methods PUT;\n"
    "      create_full_put_path on;\n"
    "      dav_access user:rw group:r all:r;\n"
    "    }\n"
    "  }\n";

void ReplaceAll(std::string* text, const std::string& mark, const std::string& by) {
  for (size_t at = text->find(mark); at != std::string::npos; at = text->find(mark, at)) {
    text->replace(at, mark.size(), by);
    // Steps past the inserted text, so a replacement holding the mark is not expanded again.
    at += by.size();
  }
}

}  // namespace

std::string Nginx::Config() const {
  // kConfig leaves the http block open: the extra text lands inside it and the last brace closes
  // it.
  std::string config = kConfig + extra_config_ + "}\n";
  ReplaceAll(&config, "@FOLDER@", nginx_folder_);
  ReplaceAll(&config, "@PORT@", std::to_string(port_));
  return config;
}

}  // namespace http_test

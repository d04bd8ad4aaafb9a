// Peers in other processes for the networking tests: the standard-library
// Python WebSocket server (plain or TLS) and a self-signed certificate made
// here with OpenSSL, so no test needs a tool beyond python3.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

inline bool PythonAvailable() {
    return std::system("python3 -c 'import ssl, socket' 2>/dev/null") == 0;
}

// Writes a self-signed certificate naming `dnsName` and its key as PEM files.
inline bool MakeSelfSignedCertificate(const std::string& dnsName, const std::string& certPath,
                                      const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert),
                         long(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7FFFFFFF));
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 86400);
        X509_set_pubkey(cert, key);
        X509_NAME* subject = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(dnsName.c_str()), -1, -1, 0);
        X509_set_issuer_name(cert, subject);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        const std::string alt = "DNS:" + dnsName;
        for (const auto& [nid, value] : std::vector<std::pair<int, std::string>>{
                 {NID_basic_constraints, "critical,CA:TRUE"}, {NID_subject_alt_name, alt}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
            ok = ok && extension && X509_add_ext(cert, extension, -1) == 1;
            X509_EXTENSION_free(extension);
        }
        ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        FILE* c = std::fopen(certPath.c_str(), "w");
        FILE* k = std::fopen(keyPath.c_str(), "w");
        ok = c && k && PEM_write_X509(c, cert) == 1 &&
             PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (c) std::fclose(c);
        if (k) std::fclose(k);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

// A child process we started, ended (by its id) when this goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The argument list is made before the fork: the child of a process with
    // other threads may only exec, since a lock another thread held at the
    // fork (the allocator's among them) stays held in the child for ever.
    bool Start(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return m_pid > 0;
    }
    // The exit status once it ends on its own, or -1 after the wait.
    int Wait(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void Stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// The first line of a file another process writes whole (by renaming it into
// place), waited for up to the limit; empty when it never came.
inline std::string WaitForFile(const std::filesystem::path& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path)) {
            std::string line;
            std::getline(std::ifstream(path), line);
            return line;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

// The Python WebSocket server in `dir`: its port, or 0. With a certificate and
// key it speaks TLS.
inline int StartWebSocketPeer(ChildProcess& child, const std::filesystem::path& dir,
                              const std::string& cert = "", const std::string& key = "") {
    static int started = 0;
    const std::filesystem::path ready =
        dir / ("ws_peer_" + std::to_string(getpid()) + "_" + std::to_string(++started));
    std::filesystem::remove(ready);
    std::vector<std::string> arguments = {"python3", NET_TEST_WS_PEER, ready.string()};
    if (!cert.empty()) arguments.insert(arguments.end(), {cert, key});
    if (!child.Start(arguments)) return 0;
    const std::string port = WaitForFile(ready, std::chrono::seconds(60));
    return port.empty() ? 0 : std::stoi(port);
}

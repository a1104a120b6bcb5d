#pragma once

#include <string>

#include "core/filesystem.h"

// Where the cloud service's peers are and the secrets it shares with them. Nothing of it is
// written into the program: it comes from the file "cloud.conf" in the shared data folder
// ("name = value" lines, "#" starts a comment) and from the environment, which wins over the
// file. None of the secrets is ever logged.
//
//   file key            environment                 meaning
//   web_api_url         T3D_CLOUD_WEB_API_URL       the web API: an https URL of the host, no path
//   push_socket_host    T3D_CLOUD_PUSH_SOCKET_HOST  replaces the push-socket host the web API names
//   design_store_url    T3D_CLOUD_DESIGN_STORE_URL  the design store's download form
//   signing_secret      T3D_CLOUD_SIGNING_SECRET    the secret requests are signed with
//   password_key        T3D_CLOUD_PASSWORD_KEY      the key of passwords saved by earlier versions
//   user_id_file        T3D_CLOUD_USER_ID_FILE      the file name of the anonymous usage id
//   ca_file             T3D_CLOUD_CA_FILE           a CA bundle for the web API's certificate
//   store_url           T3D_CLOUD_STORE_URL         the design store's web site (account pages)
//   web_site_url        T3D_CLOUD_WEB_SITE_URL      the maker's web site (sign-up, contact, help)
//   print_store_url     T3D_CLOUD_PRINT_STORE_URL   the store of the 3D-print section
struct CloudConfig {
    std::string webApiUrl;
    std::string pushSocketHost;
    std::string designStoreUrl;
    std::string signingSecret;
    std::string passwordKey;
    std::string userIdFileName { "com.corvantis.userid" };
    std::string caFile;
    std::string storeUrl { kDefaultStoreUrl };
    std::string webSiteUrl { kDefaultWebSiteUrl };
    std::string printStoreUrl { kDefaultPrintStoreUrl };

    static constexpr const char* kDefaultStoreUrl = "https://store.corvantis.example";
    static constexpr const char* kDefaultWebSiteUrl = "https://www.corvantis.example";
    static constexpr const char* kDefaultPrintStoreUrl = "https://store.tarnivelle3d.example";

    // The file in `sharedFolder` (when there is one), then the environment. Without a
    // configured password key, the one an earlier version kept in "cloud/password-key" of the
    // shared data folder is read (when it is there), so that a password saved in its form can be
    // moved into the desktop keyring; no key is made any more.
    static CloudConfig load(const filesystem::path& sharedFolder);
    // Reads "name = value" lines into the configuration; unknown names are skipped.
    void read(const std::string& text);
    // Takes the values of the environment variables that are set.
    void readEnvironment();

    // A page of the design store's, the maker's or the print store's web site: the configured https address
    // joined with the path (which starts with "/"). An address that is not https is not
    // used, as some of these pages carry the account's sign-in token: the default is.
    std::string storePage(const char* path) const;
    std::string webSitePage(const char* path) const;
    std::string printStorePage(const char* path) const;

    // Whether the peers can be used without sending a password or token in the clear: the web API
    // and the design store are https addresses (the scheme in any case), and a push-socket host
    // replacing the web API's is a bare host name. Empty when they can; otherwise which setting
    // is refused, for the log (it names no secret).
    std::string unsafeSetting() const;
    // Whether `url` is an https address naming a host.
    static bool isHttpsUrl(const std::string& url);
};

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
//   password_key        T3D_CLOUD_PASSWORD_KEY      the key of saved account passwords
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
    // configured password key, one is made at random on the first run and kept, readable by
    // the user alone, in the file "cloud/password-key" of the shared data folder: saved
    // passwords only need the same key from one run to the next.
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
};

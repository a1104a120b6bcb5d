// The cloud root's "ident" file (the device hash and the remembered accounts, default first),
// its account list, and the configuration that points it at its peers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "cloud/Cloud.h"
#include "cloud/CloudConfig.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudFontsDirectory.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "tests/support/TempDir.h"

namespace {

using t3dtest::TempDir;

// Remembers the extensions it was asked about.
class AskedCloudMan : public ICloudMan {
public:
    // Accepts whatever it is asked, so a test looks at the recorded extension rather than at the
    // answer.
    bool IsFileTypeSupported(CloudEntry*, const char* extension) override
    {
        asked = extension;
        return true;
    }
    // Starts as a text no extension would give, so "never asked" differs from "asked with an empty
    // extension".
    std::string asked { "(not asked)" };
};

// Holds no Cloud: each test first writes the files it needs, then builds its own, and ends its
// scope where the rewriting at shutdown matters.
class CloudRoot : public ::testing::Test {
protected:
    std::string identPath() const { return shared.path() + "/cloud/ident"; }
    std::string ident() const { return TempDir::read(identPath()); }
    // An account folder with saved indexes and a state that matches them: the account has
    // signed in before.
    void knownAccount(const std::string& folderName) const
    {
        CloudIndex index;
        index.AddSpecialFolders();
        CloudIndex atSync;
        // Each hash in the state must be taken over exactly the text written to its file. The two
        // indexes are written in different forms, the first with ToString(false) and this one with
        // the default, so file and hash have to use the same call.
        const std::string atSyncText = atSync.ToString();
        shared.write("cloud/" + folderName + "/index", index.ToString(false));
        shared.write("cloud/" + folderName + "/index_at_sync", atSyncText);
        shared.write("cloud/" + folderName + "/state", "\n" + CloudUtils::GetHexSha1(index.ToString(false)) + "\n"
                         + CloudUtils::GetHexSha1(atSyncText) + "\n1\n");
    }

    TempDir shared;
    AskedCloudMan man;
};

// A SHA-1 in hex is 40 digits; capital letters are refused as well.
bool isHexHash(const std::string& text)
{
    return text.size() == 40 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(CloudRoot, aFirstStartWritesANewDeviceHashAlone)
{
    {
        Cloud cloud(filesystem::path(shared.path()), man);
        // False means that no identity was there to read, not that the start failed: the hash is
        // made and written all the same.
        EXPECT_FALSE(cloud.Load());
        // Read while the cloud still lives, so the file cannot come from the rewriting at
        // shutdown.
        const std::string text = ident();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        // Everything before the last newline has to be the hash, which also shows that no account
        // line follows it.
        EXPECT_TRUE(isHexHash(text.substr(0, text.size() - 1))) << text;
        EXPECT_EQ(cloud.GetDeviceHash() + "\n", text);
        struct stat status {};
        EXPECT_EQ(stat((shared.path() + "/cloud/cache/kits").c_str(), &status), 0);
        EXPECT_EQ(stat((shared.path() + "/cloud/cache/fonts").c_str(), &status), 0);
        EXPECT_EQ(stat((shared.path() + "/cloud/thumbs").c_str(), &status), 0);
    }
    // The next run reads the same hash back.
    const std::string first = ident();
    Cloud again(filesystem::path(shared.path()), man);
    // Now there is an identity to read, so the same call returns true.
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.GetDeviceHash() + "\n", first);
}

TEST_F(CloudRoot, accountsAreReadByTheirRulesAndRewrittenInOrder)
{
    knownAccount("ada@example.org");
    knownAccount("bob@example.org");
    knownAccount("cy@example.org");
    // Each account line is a flag, blanks and an email. The flag is read as a number: 0 and the
    // unreadable "x" leave automatic sign-in off, 3 turns it on. The line with a blank inside its
    // email yields no account called "space".
    shared.write("cloud/ident", "any text at all\n"
                                "0\tAda@Example.org\n"
                                "3  bob@example.org\n"
                                "x\tcy@example.org\n"
                                "1\tspace in@example.org\n"
                                "1\tnever@example.org\n"
                                "just-one-field\n");
    {
        Cloud cloud(filesystem::path(shared.path()), man);
        ASSERT_TRUE(cloud.Load());
        EXPECT_EQ(cloud.GetDeviceHash(), "any text at all") << "line 1 is taken unchanged";
        ASSERT_TRUE(cloud.GetDefaultLibrary());
        // The first account listed is the default, and its email keeps the capitals of the file
        // although its folder name is in small letters.
        EXPECT_EQ(cloud.GetDefaultLibrary()->GetEmail(), "Ada@Example.org");
        EXPECT_FALSE(cloud.FindLibrary("ada@example.org")->GetAutoLogin());
        EXPECT_TRUE(cloud.FindLibrary("bob@example.org")->GetAutoLogin());
        EXPECT_FALSE(cloud.FindLibrary("cy@example.org")->GetAutoLogin());
        EXPECT_FALSE(cloud.FindLibrary("space"));
        EXPECT_TRUE(cloud.FindLibraryByEmail("ADA@example.ORG"));
        EXPECT_FALSE(cloud.FindLibrary("Ada@Example.org")) << "folder names are matched exactly";
        // This account has no saved files. It is listed after loading, but not as one that signed
        // in, which is why the rewriting drops it.
        EXPECT_FALSE(cloud.FindLibrary("never@example.org")->IsSignedInOnce());

        // The account that signed in last becomes the default; asking again changes nothing.
        EXPECT_TRUE(cloud.SetDefaultLibrary("cy@example.org"));
        EXPECT_FALSE(cloud.SetDefaultLibrary("cy@example.org"));
        EXPECT_FALSE(cloud.SetDefaultLibrary("nobody@example.org"));
        // Changed in memory only; the flag 1 before this email in the rewritten file shows that
        // shutdown saves it.
        cloud.FindLibrary("ada@example.org")->SetAutoLogin(true);
    }
    // Rewritten at shutdown: the new default first, the account that never signed in left out.
    EXPECT_EQ(ident(), "any text at all\n"
                       "0\tcy@example.org\n"
                       "1\tAda@Example.org\n"
                       "1\tbob@example.org\n");
}

// An empty file counts as none: Load returns false and a new hash is made, rather than the empty
// first line being taken as the device's.
TEST_F(CloudRoot, anEmptyIdentIsNotAnIdentity)
{
    shared.write("cloud/ident", "");
    Cloud cloud(filesystem::path(shared.path()), man);
    EXPECT_FALSE(cloud.Load());
    EXPECT_FALSE(cloud.GetDefaultLibrary());
    EXPECT_TRUE(isHexHash(cloud.GetDeviceHash()));
}

TEST_F(CloudRoot, theFileTypeQuestionCarriesTheExtensionWithoutItsDot)
{
    Cloud cloud(filesystem::path(shared.path()), man);
    CloudFileEntry entry;
    // Only the part after the last dot is passed on, with its case kept: "STL", not "b.STL" or
    // "stl".
    entry.name = "a.b.STL";
    EXPECT_TRUE(cloud.IsFileTypeSupported(&entry));
    EXPECT_EQ(man.asked, "STL");
    // A name without a dot still leads to the question, with an empty extension.
    entry.name = "no-dot";
    cloud.IsFileTypeSupported(&entry);
    EXPECT_EQ(man.asked, "");
}

TEST_F(CloudRoot, theConfigurationComesFromTheFileAndTheEnvironmentWins)
{
    // Covers the file's syntax: a comment line, blanks around the equals sign or none, and an
    // unknown key that must not disturb the others.
    shared.write("cloud.conf", "# the peers\n"
                               "web_api_url = https://api.example.invalid\n"
                               "signing_secret=from-the-file\n"
                               "design_store_url = https://store.example.invalid/download\n"
                               "unknown_key = ignored\n");
    setenv("T3D_CLOUD_SIGNING_SECRET", "from-the-environment", 1);
    const CloudConfig config = CloudConfig::load(filesystem::path(shared.path()));
    // Unset as soon as the configuration is loaded, so the variable does not reach later tests in
    // this process.
    unsetenv("T3D_CLOUD_SIGNING_SECRET");
    EXPECT_EQ(config.webApiUrl, "https://api.example.invalid");
    EXPECT_EQ(config.designStoreUrl, "https://store.example.invalid/download");
    EXPECT_EQ(config.signingSecret, "from-the-environment");

    // Passwords live in the desktop keyring: no key of saved passwords is made any more, and the
    // one an earlier version kept is read only to move its saved passwords there.
    EXPECT_TRUE(config.passwordKey.empty());
    struct stat status {};
    // Checked after a load, so a load that made the key file would fail here.
    EXPECT_NE(stat((shared.path() + "/cloud/password-key").c_str(), &status), 0);
    shared.write("cloud/password-key", "an-earlier-versions-key\n");
    // The newline that ends the file is not part of the key.
    EXPECT_EQ(CloudConfig::load(filesystem::path(shared.path())).passwordKey, "an-earlier-versions-key");
}

TEST_F(CloudRoot, theWebSitesPagesComeFromTheConfiguration)
{
    // The pages a deployment sets, by file and by environment.
    shared.write("cloud.conf", "store_url = https://shop.example.invalid/\n"
                               "web_site_url = https://maker.example.invalid\n"
                               "print_store_url = https://prints.example.invalid\n");
    // Overrides the file's web_site_url, and its two closing slashes must both go: "/base//" with
    // "/contact" gives "/base/contact".
    setenv("T3D_CLOUD_WEB_SITE_URL", "https://site.example.invalid/base//", 1);
    const CloudConfig config = CloudConfig::load(filesystem::path(shared.path()));
    unsetenv("T3D_CLOUD_WEB_SITE_URL");
    EXPECT_EQ(config.storePage("/cloud-library/devices"), "https://shop.example.invalid/cloud-library/devices");
    EXPECT_EQ(config.webSitePage("/contact"), "https://site.example.invalid/base/contact");
    EXPECT_EQ(config.printStorePage("/3d-print"), "https://prints.example.invalid/3d-print");

    // Addresses that would send a sign-in token in the clear, or say nothing, are not used.
    const struct {
        const char* configured;
        const char* page;
    } cases[] = {
        { "", "https://store.corvantis.example/api-sign-in/" },
        { "http://shop.example.invalid", "https://store.corvantis.example/api-sign-in/" },
        { "https://", "https://store.corvantis.example/api-sign-in/" },
        { "https:///", "https://store.corvantis.example/api-sign-in/" },
        { "shop.example.invalid", "https://store.corvantis.example/api-sign-in/" },
        { "HTTPS://shop.example.invalid", "https://store.corvantis.example/api-sign-in/" },
        { "https://shop.example.invalid:8443", "https://shop.example.invalid:8443/api-sign-in/" },
    };
    for (const auto& c : cases) {
        CloudConfig custom;
        custom.read(std::string("store_url = ") + c.configured + "\n");
        EXPECT_EQ(custom.storePage("/api-sign-in/"), c.page) << c.configured;
    }
    EXPECT_EQ(CloudConfig().webSitePage("/account/sign-up"), "https://www.corvantis.example/account/sign-up");
    EXPECT_EQ(CloudConfig().printStorePage("/3d-print"), "https://store.tarnivelle3d.example/3d-print");
}

}  // namespace

// The cloud cache is the user's alone, whatever the umask and whatever an earlier version left:
// the folder 0700, the identity and the fonts record 0600.
TEST_F(CloudRoot, theCloudFilesAreTheUsersAloneWhateverTheUmask)
{
    // With a umask of 0 nothing is masked out, so the modes checked below can only come from what
    // the code asks for. It is restored after the cloud is gone, so that the writing at shutdown
    // runs under it too.
    const mode_t previous = ::umask(0);
    ::mkdir((shared.path() + "/cloud").c_str(), 0755);
    {
        Cloud cloud(filesystem::path(shared.path()), man);
        ASSERT_TRUE(cloud.Save(false));
        CloudFontsDirectory fonts(cloud);
        fonts.RecordFonts("4242", { { "Ada Sans", "fonts/4242/ada.ttf" } });
        EXPECT_TRUE(fonts.Save());
    }
    ::umask(previous);
    // Keeps only the permission bits and gives -1 for a missing file, which matches no expected
    // mode.
    const auto modeOf = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
    };
    // The folder was made beforehand with 0755, so this shows that an existing one is narrowed
    // too.
    EXPECT_EQ(modeOf(shared.path() + "/cloud"), 0700);
    EXPECT_EQ(modeOf(identPath()), 0600);
    EXPECT_EQ(modeOf(shared.path() + "/cloud/fontslist"), 0600);
}

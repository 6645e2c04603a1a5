/*
 * Checks that a secret survives being stored and read back under a key file, and that anything
 * altered, cut or made under another key is refused. The key file is chosen by a process-wide
 * override, which the fixture sets and clears around each test. Protecting creates the key when
 * there is none, while unprotecting only reads it. The last test drops the override to follow the
 * search through the environment.
 */
#include "platform/secrets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

namespace qov {
namespace {

class SecretsTest : public testing::InTempDir {
 protected:
  // The keys folder does not exist yet, so the first protected secret has to create both the
  // folder and the key.
  void SetUp() override { SetSecretKeyFile((dir.path() + "/keys/a.key").c_str()); }
  void TearDown() override { SetSecretKeyFile(nullptr); }
};

std::string Protect(const char* secret) {
  char stored[PROTECTED_SECRET_SIZE];
  EXPECT_TRUE(ProtectSecret(secret, stored, sizeof stored)) << secret;
  return stored;
}

TEST_F(SecretsTest, RoundTripUnderTheUsersKey) {
  for (const char* secret : {"a", "pass word", "0123456789012345678901234567890"}) {
    std::string stored = Protect(secret);
    // A single letter can turn up in the stored text by chance, so only longer secrets are
    // searched for.
    if (strlen(secret) > 4) {
      EXPECT_EQ(stored.find(secret), std::string::npos);
    }
    EXPECT_EQ(stored.find_first_of(" \r\n\t"), std::string::npos);  // one word on one line
    EXPECT_TRUE(IsProtectedForm(stored.c_str()));
    // The longest secret above has 31 characters and fills this buffer exactly with its
    // terminator.
    char out[32] = "unchanged";
    ASSERT_TRUE(UnprotectSecret(stored.c_str(), out, sizeof out));
    EXPECT_STREQ(out, secret);
  }
  // The same secret twice gives two stored forms of one length.
  std::string a = Protect("same"), b = Protect("same"), c = Protect("much longer secret");
  EXPECT_NE(a, b);
  // Equal sizes for a short and a longer secret mean that the stored form does not show the
  // secret's length.
  EXPECT_EQ(a.size(), c.size());
  struct stat st;
  ASSERT_EQ(stat((dir.path() + "/keys/a.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(stat((dir.path() + "/keys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SecretsTest, OtherValuesAreNotOpened) {
  std::string stored = Protect("secret");
  std::string tampered = stored;
  // Picking between two letters guarantees a change whatever was there, and the length stays the
  // same.
  tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
  char out[16] = "unchanged";
  for (const std::string& value : {std::string("plain"), std::string(""), tampered, stored.substr(0, 40),
                                   std::string("{sb1}!!!not base64!!!")}) {
    EXPECT_FALSE(UnprotectSecret(value.c_str(), out, sizeof out)) << value;
    // A refused value must leave the caller's buffer as it was, which is why one buffer serves all
    // the rows.
    EXPECT_STREQ(out, "unchanged");
  }
  // Another user's key does not open it, and reading creates no key.
  SetSecretKeyFile((dir.path() + "/keys/b.key").c_str());
  EXPECT_FALSE(UnprotectSecret(stored.c_str(), out, sizeof out));
  EXPECT_FALSE(testing::ReadFileText(dir.path() + "/keys/b.key").size());
  // A short output buffer gets the secret cut, never overrun.
  SetSecretKeyFile((dir.path() + "/keys/a.key").c_str());
  // Room for three characters and the terminator: "secret" becomes "sec", and the call still
  // succeeds.
  char small[4];
  ASSERT_TRUE(UnprotectSecret(stored.c_str(), small, sizeof small));
  EXPECT_STREQ(small, "sec");
}

TEST_F(SecretsTest, LimitsAndTheKeyLocation) {
  char stored[PROTECTED_SECRET_SIZE] = "x";
  EXPECT_TRUE(ProtectSecret("", stored, sizeof stored));
  EXPECT_STREQ(stored, "");
  EXPECT_FALSE(ProtectSecret(std::string(MAX_SECRET_LENGTH + 1, 's').c_str(), stored, sizeof stored));
  EXPECT_STREQ(stored, "");

  // Without an override the key goes under the user's configuration folder.
  SetSecretKeyFile(nullptr);
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the text getenv returned; afterwards the old pointer only
  // tells whether the variable was set.
  std::string saved = oldXdg ? oldXdg : "";
  unsetenv("QOV_SECRET_KEY_FILE");
  setenv("XDG_CONFIG_HOME", (dir.path() + "/xdg").c_str(), 1);
  Protect("x");
  EXPECT_EQ(testing::ReadFileText(dir.path() + "/xdg/qov/secret.key").size(), 32u);
  // XDG_CONFIG_HOME is still set here, so this shows that the key file variable wins over it.
  setenv("QOV_SECRET_KEY_FILE", (dir.path() + "/env.key").c_str(), 1);
  Protect("x");
  EXPECT_EQ(testing::ReadFileText(dir.path() + "/env.key").size(), 32u);
  unsetenv("QOV_SECRET_KEY_FILE");
  if (oldXdg) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace qov

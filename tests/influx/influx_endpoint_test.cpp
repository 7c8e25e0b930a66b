/*
 * Tests the two ways the InfluxDB endpoint is given. ParseInfluxUrl takes a version 1 /write or
 * version 2 /api/v2/write URL and yields either an InfluxEndpoint or a string saying why it was
 * refused. In every accepted case the endpoint's writeUrl asks for nanosecond precision, and its
 * shown form drops credentials and the precision parameter. ReadInfluxTokenFile yields either the
 * token or a refusal message. The fixture writes the token file under a per-process name in the
 * temp directory with a chosen mode and removes it afterwards.
 */
#include "influx_endpoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {
namespace {

namespace fs = std::filesystem;

struct UrlCase {
    const char* name;
    const char* url;
    const char* written;  // empty: refused
    // The URL as it may be displayed: in these cases without user, password, u and p parameters or
    // precision.
    const char* shown;
};
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class InfluxUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(InfluxUrlTest, NamesTheWriteEndpoint)
{
    const auto parsed = ParseInfluxUrl(GetParam().url);
    // An empty expected write URL marks a case that must be refused; only the variant's kind is
    // checked, not the reason's words.
    if (std::string(GetParam().written).empty()) {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        return;
    }
    // Streaming the reason makes a wrongly refused URL show why it was refused.
    ASSERT_TRUE(std::holds_alternative<InfluxEndpoint>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<InfluxEndpoint>(parsed).writeUrl, GetParam().written);
    EXPECT_EQ(std::get<InfluxEndpoint>(parsed).shown, GetParam().shown);
}

// precision=ns is appended when absent and kept once when given; any other precision is refused.
// Version 1 needs db, version 2 needs org or orgID plus bucket, and rp stays in the shown form.
INSTANTIATE_TEST_SUITE_P(
    Urls, InfluxUrlTest,
    testing::Values(
        UrlCase{"Version1", "http://localhost:8086/write?db=qav1", "http://localhost:8086/write?db=qav1&precision=ns",
                "http://localhost:8086/write?db=qav1"},
        UrlCase{"Version2", "https://influx.example:8086/api/v2/write?org=ground&bucket=qav1",
                "https://influx.example:8086/api/v2/write?org=ground&bucket=qav1&precision=ns",
                "https://influx.example:8086/api/v2/write?org=ground&bucket=qav1"},
        UrlCase{"Version2ByOrgId", "http://h:8086/api/v2/write?orgID=0123&bucket=b",
                "http://h:8086/api/v2/write?orgID=0123&bucket=b&precision=ns", "http://h:8086/api/v2/write?orgID=0123&bucket=b"},
        UrlCase{"NanosecondsNamed", "http://h:8086/write?db=x&precision=ns", "http://h:8086/write?db=x&precision=ns",
                "http://h:8086/write?db=x"},
        UrlCase{"CredentialsAreNeverShown", "http://me:secret@h:8086/write?db=x&u=me&p=secret",
                "http://me:secret@h:8086/write?db=x&u=me&p=secret&precision=ns", "http://h:8086/write?db=x"},
        UrlCase{"ARetentionPolicyIsKept", "http://h/write?db=x&rp=month", "http://h/write?db=x&rp=month&precision=ns",
                "http://h/write?db=x&rp=month"},
        UrlCase{"SecondsRefused", "http://h:8086/write?db=x&precision=s", "", ""},
        UrlCase{"NoDatabase", "http://h:8086/write", "", ""},
        UrlCase{"NoBucket", "http://h:8086/api/v2/write?org=o", "", ""},
        UrlCase{"NoOrg", "http://h:8086/api/v2/write?bucket=b", "", ""},
        UrlCase{"NotTheWriteEndpoint", "http://h:8086/query?db=x", "", ""},
        UrlCase{"BaseOnly", "http://h:8086", "", ""},
        UrlCase{"OtherScheme", "ftp://h/write?db=x", "", ""},
        UrlCase{"NoHost", "http:///write?db=x", "", ""},
        UrlCase{"NotAUrl", "localhost:8086", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class TokenFileTest : public testing::Test {
protected:
    // The pid in the name keeps test processes running at once from sharing one token file.
    TokenFileTest() : path_(fs::temp_directory_path() / ("qav1-token-" + std::to_string(::getpid()))) {}
    ~TokenFileTest() override { fs::remove(path_); }
    void Write(const std::string& content, mode_t mode)
    {
        // An earlier Write may have left the file at 0400, which ofstream could not open for
        // writing, so it is removed first.
        fs::remove(path_);
        std::ofstream(path_, std::ios::binary) << content;
        ::chmod(path_.c_str(), mode);
    }
    fs::path path_;
};

// A token file only its owner may read or write gives its first line, spaces cut; any
// other is refused, in words that never hold the token.
TEST_F(TokenFileTest, GivesTheFirstLineOfAPrivateFile)
{
    // Spaces around the first line are cut and the second line ignored; index 0 holds the token,
    // index 1 a refusal.
    Write("  s3cret \nsecond line\n", 0600);
    const auto token = ReadInfluxTokenFile(path_.string());
    ASSERT_EQ(token.index(), 0u) << std::get<1>(token);
    EXPECT_EQ(std::get<0>(token), "s3cret");
    Write("s3cret", 0400);
    EXPECT_EQ(std::get<0>(ReadInfluxTokenFile(path_.string())), "s3cret");
}

TEST_F(TokenFileTest, RefusesAFileOthersMayReadOrChange)
{
    // Each mode lets group or others read or write, and 0644 both. Each must be refused with the
    // same phrase and without the token's text.
    for (const mode_t mode : {0640, 0604, 0620, 0602, 0644}) {
        Write("s3cret\n", mode);
        const auto token = ReadInfluxTokenFile(path_.string());
        ASSERT_EQ(token.index(), 1u) << std::oct << mode;
        EXPECT_NE(std::get<1>(token).find("other users may read or change it"), std::string::npos) << std::get<1>(token);
        EXPECT_EQ(std::get<1>(token).find("s3cret"), std::string::npos);
    }
}

TEST_F(TokenFileTest, RefusesAFileWithoutAToken)
{
    // A first line of only spaces counts as no token, and so does a file that is not there.
    Write(" \n", 0600);
    EXPECT_EQ(ReadInfluxTokenFile(path_.string()).index(), 1u);
    fs::remove(path_);
    EXPECT_EQ(ReadInfluxTokenFile(path_.string()).index(), 1u);
}

}  // namespace
}  // namespace qav1

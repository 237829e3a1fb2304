// The transport's pure rules: status classes, URL encoding, service URLs, reply bodies, masked
// credentials and file names from URLs.

#include "JSON/cliServiceU.h"
#include "JSON/jsonconst.h"
#include "JSON/jsonhttp.h"
#include "JSON/trace.h"

#include <gtest/gtest.h>

TEST(StatusClasses, Borders) {
    struct Case {
        int code;
        bool success, redirect, client, notFound, server;
    };
    // Each class is probed at its first and last code, with neighbours on both sides: 299 is still
    // a success and 300 already a redirect. 404 sets two flags, because not found is a special
    // case within the client errors. 0 and 600 belong to no class.
    const Case cases[] = {
        {199, false, false, false, false, false}, {200, true, false, false, false, false},
        {299, true, false, false, false, false},  {300, false, true, false, false, false},
        {399, false, true, false, false, false},  {400, false, false, true, false, false},
        {404, false, false, true, true, false},   {499, false, false, true, false, false},
        {500, false, false, false, false, true},  {599, false, false, false, false, true},
        {600, false, false, false, false, false}, {0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(IsSuccess(c.code), c.success);
        EXPECT_EQ(IsRedirect(c.code), c.redirect);
        EXPECT_EQ(IsClientError(c.code), c.client);
        EXPECT_EQ(IsNotFound(c.code), c.notFound);
        EXPECT_EQ(IsServerError(c.code), c.server);
    }
}

TEST(EncodeURL, EncodesExactlyTheUnsafeBytes) {
    // The percent sign is itself encoded, so the function must be applied once to a raw URL: a%20b
    // becomes a%2520b. Delimiters such as ? & # and / pass unchanged, so a whole URL can be given.
    // Other characters are encoded byte by byte in UTF-8, which turns the è of caffè into %C3%A8.
    const std::pair<QString, QByteArray> cases[] = {
        {"http://h:80/a b", "http://h:80/a%20b"},
        {"x/presenze?dal=2024-01-01&al=2024-01-31#f", "x/presenze?dal=2024-01-01&al=2024-01-31#f"},
        {"\"%<>[\\]^`{|}", "%22%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
        {"a%20b", "a%2520b"},
        {QString::fromUtf8("caffè\t\x7f"), "caff%C3%A8%09%7F"},
        {"~!$'()*+,;=@-._", "~!$'()*+,;=@-._"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EncodeURL(in), out) << in.toStdString();
}

TEST(ServiceUrl, FollowsTheConnection) {
    struct Case {
        QString host;
        int port;
        QString group;
        QString req;
        QString url;
    };
    // Port 0 leaves the port out, and a scheme is present only if the host carries one. Group and
    // request are trimmed first: a group of blanks adds no groups segment, and a request of blanks
    // adds no trailing slash.
    const Case cases[] = {
        {"localHost", 80, "studio", "aziende",
         "localHost:80/cgi-bin/mlapi/v1/groups/studio/aziende"},
        {"localHost", 0, "", "user", "localHost/cgi-bin/mlapi/v1/user"},
        {"https://srv", 8443, "   ", "user", "https://srv:8443/cgi-bin/mlapi/v1/user"},
        {"h", 80, " studio ", "  ", "h:80/cgi-bin/mlapi/v1/groups/studio"},
        {"h", 80, "", "aziende/12/presenze?dal=2024-01-01&al=2024-01-31",
         "h:80/cgi-bin/mlapi/v1/aziende/12/presenze?dal=2024-01-01&al=2024-01-31"},
    };
    for (const Case& c : cases) {
        TJSONServerConnection conn;
        conn.Host = c.host;
        conn.Port = c.port;
        conn.Group = c.group;
        EXPECT_EQ(conn.serviceUrl(c.req), c.url);
    }
    TJSONServerConnection conn;
    EXPECT_FALSE(conn.isMultiTenant());
    // The group alone decides this; host and port are still unset here.
    conn.Group = "studio";
    EXPECT_TRUE(conn.isMultiTenant());
}

TEST(ParseJSONBody, EmptyInvalidAndByteOrderMark) {
    EXPECT_FALSE(ParseJSONBody(""));
    EXPECT_FALSE(ParseJSONBody("<html>Not Found</html>"));
    // A byte order mark with nothing after it counts as an empty body.
    EXPECT_FALSE(ParseJSONBody("\xEF\xBB\xBF"));
    EXPECT_FALSE(ParseJSONBody("{\"a\":"));
    const TJsonReply list = ParseJSONBody("[]");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->is_array());
    EXPECT_TRUE(list->empty());
    const TJsonReply bom = ParseJSONBody("\xEF\xBB\xBF{\"b\":1,\"a\":7.50}");
    ASSERT_TRUE(bom);
    // Members keep the order in which they were received, b before a, while numbers are written
    // anew, so 7.50 comes back as 7.5.
    EXPECT_EQ(bom->dump(), R"({"b":1,"a":7.5})");
}

TEST(Trace, MasksEveryAuthorizationValue) {
    const QByteArray sent =
        "GET /x HTTP/1.1\r\nHost: h\r\nAuthorization: Basic ZGVtbzpzZWdyZXRv\r\n"
        "authorization: Basic abc\r\nX-Other: keep\r\n\r\n";
    const QByteArray masked = TTrace::maskCredentials(sent);
    EXPECT_FALSE(masked.contains("ZGVtbzpzZWdyZXRv"));
    // This value sits under a lower-case header name, so the name has to be matched without regard
    // to case.
    EXPECT_FALSE(masked.contains("abc"));
    // Everything up to the line end is replaced, the scheme word Basic included; the CRLF stays,
    // so the next header still begins on its own line.
    EXPECT_TRUE(masked.contains("Authorization: *****\r\n"));
    EXPECT_TRUE(masked.contains("X-Other: keep\r\n"));
    EXPECT_TRUE(masked.startsWith("GET /x HTTP/1.1\r\nHost: h\r\n"));
}

TEST(ExtractUrlFileName, TextAfterLastSlash) {
    EXPECT_EQ(ExtractUrlFileName("http://h:1/files/abc.pdf"), "abc.pdf");
    // A URL ending in a slash has no file name; one without any slash is taken whole, as in the
    // next check.
    EXPECT_EQ(ExtractUrlFileName("http://h:1/files/"), "");
    EXPECT_EQ(ExtractUrlFileName("abc.pdf"), "abc.pdf");
}

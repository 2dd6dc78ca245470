/*
 * Checks the address rule of HttpGet with a table of addresses and verdicts, then checks that
 * fetch gives an empty, unsuccessful response for an address the rule refuses.
 */
#include "update/HttpGet.h"

#include <gtest/gtest.h>

TEST (HttpGetTest, OnlyHttpsOrPlainHttpOfThisComputerIsAskedFor)
{
    struct Case
    {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        { "https://updates.strovane.invalid/software_info/tp5/public/index.php?s=/getAppInfo/8", true },
        { "HTTPS://Updates.Strovane.invalid", true },
        { "https://updates.strovane.invalid:8443/x", true },
        { "http://127.0.0.1:8080/x?s=/a/8", true },
        { "http://localhost/x", true },
        { "http://updates.strovane.invalid/x", false },
        { "http://127.0.0.1.strovane.invalid/x", false },
        { "http://127.0.0.1@strovane.invalid/x", false },
        { "https://user@strovane.invalid/x", false },
        { "http://127.0.0.1:80x/", false },
        { "ftp://strovane.invalid/x", false },
        { "file:///etc/passwd", false },
        { "https:///x", false },
        { "https://strovane.invalid/a b", false },
        { "https://strovane.invalid/$(x)", false },
        { "https://strovane.invalid/`x`", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HttpGet::isAllowedAddress (c.address), c.allowed) << c.address;
}

TEST (HttpGetTest, ARefusedAddressIsNeverRequested)
{
    HttpGet get;
    const auto response = get.fetch ("http://updates.strovane.invalid/x");
    EXPECT_FALSE (response.succeeded());
    // Zero is not an HTTP status, so no server's answer stands behind this response.
    EXPECT_EQ (response.statusCode, 0);
    EXPECT_TRUE (response.body.isEmpty());
}

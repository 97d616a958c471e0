// NSURLRequest: a URL with the cache policy and time-out a load asks for.
// Only what a load of a web view needs: no headers, method or body.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

class NSURL;

enum NSURLRequestCachePolicy : NSUInteger {
    NSURLRequestUseProtocolCachePolicy = 0,
    NSURLRequestReloadIgnoringLocalCacheData = 1,
    NSURLRequestReturnCacheDataElseLoad = 2,
    NSURLRequestReturnCacheDataDontLoad = 3,
};

class NSURLRequest : public NSObject {
    NS_DECLARE_CLASS(NSURLRequest, NSObject)
public:
    static constexpr double kDefaultTimeoutInterval = 60;

    // initWithURL:cachePolicy:timeoutInterval: (the URL is retained; may be nil).
    NSURLRequest(NSURL* url, NSURLRequestCachePolicy policy, double timeoutInterval);
    // Autoreleased; the default policy and time-out.
    static NSURLRequest* requestWithURL(NSURL* url);
    static NSURLRequest* requestWithURL(NSURL* url, NSURLRequestCachePolicy policy, double timeoutInterval);

    NSURL* URL() const { return m_url; }
    NSURLRequestCachePolicy cachePolicy() const { return m_cachePolicy; }
    double timeoutInterval() const { return m_timeoutInterval; }

protected:
    ~NSURLRequest() override;

private:
    NSURL* m_url;
    NSURLRequestCachePolicy m_cachePolicy;
    double m_timeoutInterval;
};

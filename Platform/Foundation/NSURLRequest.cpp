/*
 * Holds a URL with its load settings, fixed at construction: the URL is retained there and
 * released in the destructor, and the short factory passes the default policy and 60 seconds to
 * the full one.
 */
#include "Platform/Foundation/NSURLRequest.h"

#include "Platform/CoreFoundation/NSURL.h"

NS_DEFINE_CLASS(NSURLRequest, NSObject)

NSURLRequest::NSURLRequest(NSURL* url, NSURLRequestCachePolicy policy, double timeoutInterval)
    : m_url(NSRetain(url)),
      m_cachePolicy(policy),
      m_timeoutInterval(timeoutInterval)
{
}

NSURLRequest::~NSURLRequest()
{
    NSRelease(m_url);
}

NSURLRequest* NSURLRequest::requestWithURL(NSURL* url)
{
    return requestWithURL(url, NSURLRequestUseProtocolCachePolicy, kDefaultTimeoutInterval);
}

NSURLRequest* NSURLRequest::requestWithURL(NSURL* url, NSURLRequestCachePolicy policy, double timeoutInterval)
{
    return NSAutorelease(new NSURLRequest(url, policy, timeoutInterval));
}

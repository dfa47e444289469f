#include "primitives/fetch/fetch_failure.h"

namespace lumivex::detail {
namespace {

FetchError FromSinkFault(SinkFault fault) {
  switch (fault) {
    case SinkFault::TooLarge:
    case SinkFault::OverBudget: return FetchError::TooLarge;
    case SinkFault::CannotKeep: return FetchError::CannotWrite;
    case SinkFault::None:
    case SinkFault::Corrupt: break;
  }
  return FetchError::Other;
}

}  // namespace

FetchError ClassifyFailure(CURLcode code, SinkFault fault, long status) {
  switch (code) {
    case CURLE_OK:
      // The transfer ended, but the sink may still have found the encoded
      // body cut short.
      return fault == SinkFault::None ? FetchError::None : FromSinkFault(fault);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Before any answer the address itself was refused; after one, it was a
      // redirect to a scheme other than http or https (which a libcurl built
      // for HTTP alone does not even parse) or to no address at all.
      return status == 0 ? FetchError::BadUrl : FetchError::Other;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FetchError::CannotResolve;
    case CURLE_COULDNT_CONNECT:
      return FetchError::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return FetchError::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
      return FetchError::Tls;
    case CURLE_FILESIZE_EXCEEDED:
      return FetchError::TooLarge;
    case CURLE_WRITE_ERROR:
      return FromSinkFault(fault);
    default:
      return FetchError::Other;
  }
}

}  // namespace lumivex::detail

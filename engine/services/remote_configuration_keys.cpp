// The remote configuration's build settings. Only this source is compiled with them, so no other
// object file, and no log line, carries the values.

#ifndef PLINTH_REMOTE_CONFIG_AES_KEY
#error "PLINTH_REMOTE_CONFIG_AES_KEY must be defined by the build"
#endif
#ifndef PLINTH_REMOTE_CONFIG_AES_IV
#error "PLINTH_REMOTE_CONFIG_AES_IV must be defined by the build"
#endif
#ifndef PLINTH_REMOTE_CONFIG_RSA_MODULUS
#define PLINTH_REMOTE_CONFIG_RSA_MODULUS ""
#endif
#ifndef PLINTH_REMOTE_CONFIG_RSA_EXPONENT
#define PLINTH_REMOTE_CONFIG_RSA_EXPONENT ""
#endif
#ifndef PLINTH_REMOTE_CONFIG_CDN_BASE_0
#define PLINTH_REMOTE_CONFIG_CDN_BASE_0 ""
#endif
#ifndef PLINTH_REMOTE_CONFIG_CDN_BASE_1
#define PLINTH_REMOTE_CONFIG_CDN_BASE_1 ""
#endif

namespace Plinth
{
namespace RemoteConfigBuildSettings
{
const char* EncryptionKey()
{
    return PLINTH_REMOTE_CONFIG_AES_KEY;
}
const char* EncryptionIv()
{
    return PLINTH_REMOTE_CONFIG_AES_IV;
}
const char* RsaModulus()
{
    return PLINTH_REMOTE_CONFIG_RSA_MODULUS;
}
const char* RsaExponent()
{
    return PLINTH_REMOTE_CONFIG_RSA_EXPONENT;
}
const char* CdnBase(int index)
{
    return index == 0 ? PLINTH_REMOTE_CONFIG_CDN_BASE_0 : PLINTH_REMOTE_CONFIG_CDN_BASE_1;
}
} // namespace RemoteConfigBuildSettings
} // namespace Plinth

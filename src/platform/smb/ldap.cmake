# The directory seam over LDAP: OpenLDAP's client library, SASL GSSAPI with a Kerberos ticket.
pkg_check_modules(LDAP REQUIRED IMPORTED_TARGET ldap)
pkg_check_modules(KRB5 REQUIRED IMPORTED_TARGET krb5)
pkg_check_modules(SASL2 REQUIRED IMPORTED_TARGET libsasl2)

add_library(calimor_platform_ldap STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ldap_directory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/directory_computers.cpp)
target_link_libraries(calimor_platform_ldap
    PUBLIC calimor_platform
    PRIVATE PkgConfig::LDAP PkgConfig::KRB5 PkgConfig::SASL2)

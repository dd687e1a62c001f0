# Peer tests run against real servers on loopback that the test run starts itself.
#
# The Samba peers: tests/peers/samba/start brings three servers up in CALIMOR_PEERS_DIR and writes
# CALIMOR_PEERS_ENV (format: tests/peers/README.md); tests/peers/samba/stop ends them. They are the
# CTest fixture samba_peers; peer tests never run beside each other (resource lock samba_peers).
#
#   calimor_samba_peer_tests(<target> [gtest_discover_tests arguments...])
#       discovers the GoogleTest cases of <target> as tests that need the Samba peers;
#   calimor_require_samba_peers(<test>...)
#       makes tests added with add_test need them.
# Both tests find the servers through the environment variable CALIMOR_PEERS_ENV.
set(CALIMOR_PEERS_DIR ${CMAKE_BINARY_DIR}/peers)
set(CALIMOR_PEERS_ENV ${CALIMOR_PEERS_DIR}/peers.env)
set(CALIMOR_SAMBA_PEER_PROPERTIES
    FIXTURES_REQUIRED samba_peers
    RESOURCE_LOCK samba_peers
    ENVIRONMENT_MODIFICATION CALIMOR_PEERS_ENV=set:${CALIMOR_PEERS_ENV}
    LABELS peers)

# The start and stop tests of a fixture (peers.<name>.start, peers.<name>.stop for the CTest
# fixture <fixture>: the scripts tests/peers/<name>/start and stop on <dir>), added once, by the
# first peer test that needs them.
function(calimor_peer_fixture name fixture dir start_timeout)
    get_property(added GLOBAL PROPERTY calimor_peer_fixture_${fixture})
    if(added)
        return()
    endif()
    set_property(GLOBAL PROPERTY calimor_peer_fixture_${fixture} TRUE)
    set(scripts ${CMAKE_SOURCE_DIR}/tests/peers/${name})
    add_test(NAME peers.${name}.start COMMAND bash ${scripts}/start ${dir})
    add_test(NAME peers.${name}.stop COMMAND bash ${scripts}/stop ${dir})
    set_tests_properties(peers.${name}.start PROPERTIES
        FIXTURES_SETUP ${fixture} RESOURCE_LOCK samba_peers LABELS peers TIMEOUT ${start_timeout})
    set_tests_properties(peers.${name}.stop PROPERTIES
        FIXTURES_CLEANUP ${fixture} RESOURCE_LOCK samba_peers LABELS peers TIMEOUT 60)
endfunction()

# start waits up to 300 s for another build's start to finish, then 60 s per server.
function(calimor_samba_peers_fixture)
    calimor_peer_fixture(samba samba_peers ${CALIMOR_PEERS_DIR} 480)
endfunction()

function(calimor_require_samba_peers)
    calimor_samba_peers_fixture()
    set_tests_properties(${ARGN} PROPERTIES ${CALIMOR_SAMBA_PEER_PROPERTIES})
endfunction()

function(calimor_samba_peer_tests target)
    calimor_samba_peers_fixture()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
    gtest_discover_tests(${target} ${arg_UNPARSED_ARGUMENTS}
        PROPERTIES ${arg_PROPERTIES} ${CALIMOR_SAMBA_PEER_PROPERTIES})
endfunction()

# The test domain: tests/peers/samba_domain/start brings up a Samba Active Directory controller,
# a member server and their accounts in CALIMOR_DOMAIN_DIR (the provisioned domain is kept in
# CALIMOR_DOMAIN_DIR-template between runs) and writes its peers.env there; the CTest fixture
# samba_domain. Its tests hold the same resource lock as the stand-alone peers' and find the
# domain through CALIMOR_PEERS_ENV.
#
#   calimor_samba_domain_tests(<target> [gtest_discover_tests arguments...])
set(CALIMOR_DOMAIN_DIR ${CMAKE_BINARY_DIR}/peers-domain)
set(CALIMOR_SAMBA_DOMAIN_PROPERTIES
    FIXTURES_REQUIRED samba_domain
    RESOURCE_LOCK samba_peers
    ENVIRONMENT_MODIFICATION CALIMOR_PEERS_ENV=set:${CALIMOR_DOMAIN_DIR}/peers.env
    LABELS peers)

# start provisions the domain once per build (up to a minute on a loaded machine), waits up to
# 300 s for another build's start, then 60 s per server.
function(calimor_samba_domain_fixture)
    calimor_peer_fixture(samba_domain samba_domain ${CALIMOR_DOMAIN_DIR} 600)
endfunction()

function(calimor_samba_domain_tests target)
    calimor_samba_domain_fixture()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
    gtest_discover_tests(${target} ${arg_UNPARSED_ARGUMENTS}
        PROPERTIES ${arg_PROPERTIES} ${CALIMOR_SAMBA_DOMAIN_PROPERTIES})
endfunction()

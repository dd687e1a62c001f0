#pragma once
// The base of a peer test suite: the peers of the run (peers.env) read once before the suite's
// first test and let go after its last.

#include <gtest/gtest.h>

#include <memory>

#include "peers_env.h"

namespace calimor::peers {

class PeersSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { env_ = std::make_unique<PeersEnv>(PeersEnv::load()); }
    static void TearDownTestSuite() { env_.reset(); }

    static inline std::unique_ptr<PeersEnv> env_;
};

}  // namespace calimor::peers

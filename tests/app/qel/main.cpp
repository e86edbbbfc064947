// The SQL suite runs in one process with a Qt application for the drivers
// and one PostgreSQL cluster, stopped when the tests end.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "pg_cluster.h"

namespace {

class Cluster_environment : public ::testing::Environment {
public:
    void TearDown() override { tavin::test::stop_pg_cluster(); }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Cluster_environment);
    return RUN_ALL_TESTS();
}

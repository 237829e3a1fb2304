// Reading and writing a secret through QtKeychain, each job waited for without taking user
// input meanwhile.

#include "app/KeychainSecretStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Keychain jobs are asynchronous; wait for one without taking user input meanwhile.
void runJob(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TKeychainSecretStore::TKeychainSecretStore(QString service) : FService(std::move(service)) {}

TSecretStore::Status TKeychainSecretStore::read(const QString& name, QByteArray& value) {
    QKeychain::ReadPasswordJob job(FService);
    job.setKey(name);
    runJob(job);
    switch (job.error()) {
    case QKeychain::NoError:
        value = job.binaryData();
        return Status::Found;
    case QKeychain::EntryNotFound:
        return Status::NotFound;
    default:
        return Status::Unavailable;
    }
}

bool TKeychainSecretStore::write(const QString& name, const QByteArray& value) {
    QKeychain::WritePasswordJob job(FService);
    job.setKey(name);
    job.setBinaryData(value);
    runJob(job);
    return job.error() == QKeychain::NoError;
}

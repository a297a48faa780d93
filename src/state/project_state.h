#pragma once

#include "models/leak.h"
#include "models/project.h"
#include "models/project_energy.h"
#include "state/cached_store.h"

#include <QHash>

class ProjectState : public CachedStore<Project>
{
    Q_OBJECT
public:
    using CachedStore::CachedStore;

    const std::vector<Project> &projectList() const { return m_cache.list(); }
    std::optional<Project> findProjectByID(const QString &id) const { return m_cache.copy(id); }

    // The energy figures of a project's report: its own, or the defaults.
    ProjectEnergy energyOf(const QString &projectId) const { return m_energy.value(projectId); }

    // Loads the projects and their energy figures.
    QCoro::Task<> getAllProject();
    QCoro::Task<> createProject(Project project);
    QCoro::Task<> updateProject(Project project);
    // Deletes the project with its energy figures.
    QCoro::Task<> deleteProject(Project project);
    // Rewrites the project, some of its leaks and (when given) its energy
    // figures in one database transaction; the caches change only when it
    // succeeded. Notifies this store and, when leaks were given, the leak store.
    // With the versions the project and the leaks had when they were shown
    // (versionOf(), LeakState::versionOf()), a row another computer changed
    // since refuses the whole save (DbConflict), on a team server.
    QCoro::Task<> updateProjectAndLeaks(Project project, std::vector<Leak> leaks,
                                        std::optional<ProjectEnergy> energy = std::nullopt,
                                        QString expectedProject = {}, QHash<QString, QString> expectedLeaks = {});
    QString versionOf(const QString &id) const;

    // Another computer's energy figures of these projects, as stored now
    // (`stored` lacks those that have none); without a notice: the projects'
    // own refresh, which follows, notifies.
    void refreshedEnergy(const QStringList &projectIds, const QHash<QString, ProjectEnergy> &stored);

private:
    QHash<QString, ProjectEnergy> m_energy;
};

#pragma once

#include "models/leak.h"
#include "models/project.h"
#include "state/cached_store.h"

class ProjectState : public CachedStore<Project>
{
    Q_OBJECT
public:
    using CachedStore::CachedStore;

    const std::vector<Project> &projectList() const { return m_cache.list(); }
    std::optional<Project> findProjectByID(const QString &id) const { return m_cache.copy(id); }

    QCoro::Task<> getAllProject();
    QCoro::Task<> createProject(Project project);
    QCoro::Task<> updateProject(Project project);
    QCoro::Task<> deleteProject(Project project);
    // Rewrites the project and some of its leaks in one database transaction;
    // both caches change only when it succeeded. Notifies this store and,
    // when leaks were given, the leak store.
    QCoro::Task<> updateProjectAndLeaks(Project project, std::vector<Leak> leaks);
};

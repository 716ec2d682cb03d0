/*
 * Voxelises triangles into a one-tile Detour mesh, answers position and path queries on it, and
 * steers a crowd over it. build and load both end in adopt, which replaces the live mesh, its
 * query and the saved bytes together, and only once the new ones work. The walk flag ties the
 * parts together: build stamps it on polygons, and the filters of the mesh and of the crowd accept
 * only polygons that carry it. A crowd keeps a raw pointer to the mesh it was made from, so it has
 * to be destroyed before that mesh is, or before a successful build or load replaces it. Each
 * step, the caller runs update, reads velocity, moves its object and calls syncPosition.
 */
#include "engine/navmesh.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <cstring>

namespace valkor {

namespace {

constexpr unsigned short kWalkFlag = 1;
// Caps both the polygons and the corners of a path. A route through more polygons is cut short, so
// its last polygon is not the goal and path() returns false.
constexpr int kMaxPathPolys = 512;
// Nodes one search may visit. A search that runs out gives a partial route, which path() refuses.
constexpr int kQueryNodes = 4096;
// The avoidance settings the agents use (one of the crowd's slots), and how finely they sample:
// seven directions on two rings, refined three times, 45 candidate velocities an agent and step.
// The library's default refines five times (75): its last two refinements, each halving the
// search radius, move the chosen velocity by at most a ninth of the agent's speed together, and
// sampling was the larger part of the crowd's time.
constexpr unsigned char kAvoidance = 3;
constexpr unsigned char kAvoidanceDivisions = 7;
constexpr unsigned char kAvoidanceRings = 2;
constexpr unsigned char kAvoidanceDepth = 3;
// Saved meshes start with this header, so a truncated or foreign cache file is refused before
// Detour reads any offset from it.
constexpr char kMagic[4] = {'V', 'K', 'N', 'M'};
constexpr uint32_t kFormat = 1;
// Magic at 0, format at 4, hash at 8, size at 16, mesh bytes from 20. save and load both write
// these offsets out by hand, so a change here must be made in both, with a new kFormat. The
// numbers are in the machine's own byte order.
constexpr size_t kHeader = 4 + 4 + 8 + 4;

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

uint64_t fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ULL;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return h;
}

template <class T>
T get(const uint8_t* p) {
  // Copied because a byte buffer gives no promise of alignment for T.
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Frees what Recast allocated, whichever step fails.
struct RecastParts {
  // In the order build fills them, each made from the ones before. A failed allocation leaves
  // null, which build checks for and the free functions accept.
  rcHeightfield* solid = rcAllocHeightfield();
  rcCompactHeightfield* compact = rcAllocCompactHeightfield();
  rcContourSet* contours = rcAllocContourSet();
  rcPolyMesh* poly = rcAllocPolyMesh();
  rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
  ~RecastParts() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(poly);
    rcFreePolyMeshDetail(detail);
  }
};

}  // namespace

void NavGeometry::addGround(vec3 centre, float halfSize) {
  // Indices count from the vertices already present, so shapes can be added in any order: a box
  // added after one ground square starts at 4.
  int base = static_cast<int>(vertices.size() / 3);
  float xs[4] = {-halfSize, halfSize, halfSize, -halfSize};
  float zs[4] = {-halfSize, -halfSize, halfSize, halfSize};
  for (int i = 0; i < 4; ++i) vertices.insert(vertices.end(), {centre.x + xs[i], centre.y, centre.z + zs[i]});
  // Recast takes triangles wound clockwise seen from above (its "up" normal for a y-up world).
  triangles.insert(triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

void NavGeometry::addBox(vec3 centre, vec3 size) {
  int base = static_cast<int>(vertices.size() / 3);
  vec3 h = size * 0.5f;
  // The bits of i choose the sides: 1 for +x, 2 for +y, 4 for +z. Corner 5 is thus +x, -y, +z, and
  // the top face is 2, 3, 7, 6, the corners with bit 2 set.
  for (int i = 0; i < 8; ++i) {
    float x = (i & 1) ? h.x : -h.x, y = (i & 2) ? h.y : -h.y, z = (i & 4) ? h.z : -h.z;
    vertices.insert(vertices.end(), {centre.x + x, centre.y + y, centre.z + z});
  }
  // Each face as two triangles; the rasteriser marks every solid cell the box covers whatever the
  // winding, and only the top can come out walkable.
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (auto& f : faces)
    triangles.insert(triangles.end(),
                     {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
}

RecastNavMesh::RecastNavMesh() : filter_(std::make_unique<dtQueryFilter>()) {
  filter_->setIncludeFlags(kWalkFlag);
  filter_->setExcludeFlags(0);
}

// Defined here because the header only declares dtQueryFilter, and unique_ptr needs the full type
// to delete it.
RecastNavMesh::~RecastNavMesh() { release(); }

void RecastNavMesh::release() {
  // The query points into the mesh, so it goes first.
  if (query_) dtFreeNavMeshQuery(query_);
  if (mesh_) dtFreeNavMesh(mesh_);
  query_ = nullptr;
  mesh_ = nullptr;
}

int RecastNavMesh::polygonCount() const {
  if (!mesh_) return 0;
  // The const pointer selects Detour's public getTile; the non-const overload is private.
  const dtNavMesh* m = mesh_;
  int n = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t && t->header) n += t->header->polyCount;
  return n;
}

// Works in three stages: checks the input, runs Recast from voxels to polygons, then packs the
// result for Detour and hands it to adopt. The members stay untouched until adopt, so every
// earlier return keeps the previous mesh.
bool RecastNavMesh::build(const NavGeometry& g, const NavMeshSettings& s, std::string& error) {
  const int nverts = static_cast<int>(g.vertices.size() / 3);
  const int ntris = static_cast<int>(g.triangles.size() / 3);
  if (ntris == 0) {
    error = "no geometry to build a navigation mesh from";
    return false;
  }
  // Recast indexes the vertex array without checking, so a bad index would read outside it.
  for (int idx : g.triangles)
    if (idx < 0 || idx >= nverts) {
      error = "a triangle names a vertex that does not exist";
      return false;
    }
  // Written as a negation so that NaN is refused too; both sizes are divisors below.
  if (!(s.cellSize > 0) || !(s.cellHeight > 0)) {
    error = "cell sizes must be positive";
    return false;
  }

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Recast wants whole cells, so each limit rounds to the cautious side: height and radius up,
  // climb down. A radius of 0.4 m on 0.5 m cells becomes one cell, keeping the mesh 0.5 m from
  // walls.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = s.maxEdgeLength > 0 ? static_cast<int>(s.maxEdgeLength / cfg.cs) : 0;
  cfg.maxSimplificationError = 1.3f;
  // Both areas are counted in cells. With 0.5 m cells, isolated regions under 64 cells (16 m²) are
  // dropped, and those under 400 cells (100 m²) are merged into a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(g.vertices.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  rcContext ctx(false);
  RecastParts p;
  // Zero is Recast's unwalkable area. Marking only touches triangles within the slope limit, so
  // the steep ones keep this value.
  std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
  bool ok = p.solid && p.compact && p.contours && p.poly && p.detail &&
            rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  if (ok) {
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), nverts, g.triangles.data(), ntris,
                            areas.data());
    ok = rcRasterizeTriangles(&ctx, g.vertices.data(), nverts, g.triangles.data(), areas.data(), ntris, *p.solid,
                              cfg.walkableClimb);
  }
  if (ok) {
    // The order matters: this filter can make spans walkable again, so it has to run before the
    // ledge filter or it would undo that one's work.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);
    // Each step reads what the one before it wrote, and the chain ends at the first failure.
    // Erosion comes before the regions so that they already keep the agent's radius from walls,
    // and the regions are grown from the distance field.
    ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.compact) &&
         rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.compact) && rcBuildDistanceField(&ctx, *p.compact) &&
         rcBuildRegions(&ctx, *p.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
         rcBuildContours(&ctx, *p.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.contours) &&
         rcBuildPolyMesh(&ctx, *p.contours, cfg.maxVertsPerPoly, *p.poly) &&
         rcBuildPolyMeshDetail(&ctx, *p.poly, *p.compact, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *p.detail);
  }
  if (!ok) {
    error = "the navigation mesh could not be built from the geometry";
    return false;
  }
  // Recast reports success even when nothing is walkable, so this case needs its own test.
  if (p.poly->npolys == 0) {
    error = "the geometry has no walkable surface";
    return false;
  }
  // Recast leaves the flags at zero, and a polygon without a flag passes no filter here.
  for (int i = 0; i < p.poly->npolys; ++i)
    if (p.poly->areas[i] == RC_WALKABLE_AREA) p.poly->flags[i] = kWalkFlag;

  // Holds pointers into p, which stay valid because p lives until this function returns; Detour
  // copies what it needs.
  dtNavMeshCreateParams params{};
  params.verts = p.poly->verts;
  params.vertCount = p.poly->nverts;
  params.polys = p.poly->polys;
  params.polyAreas = p.poly->areas;
  params.polyFlags = p.poly->flags;
  params.polyCount = p.poly->npolys;
  params.nvp = p.poly->nvp;
  params.detailMeshes = p.detail->meshes;
  params.detailVerts = p.detail->verts;
  params.detailVertsCount = p.detail->nverts;
  params.detailTris = p.detail->tris;
  params.detailTriCount = p.detail->ntris;
  // These three are in metres, unlike the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  dtVcopy(params.bmin, p.poly->bmin);
  dtVcopy(params.bmax, p.poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    error = "the navigation mesh is too large for one tile";
    return false;
  }
  return adopt(data, size, error);
}

// Takes ownership of data, which must come from Detour's allocator because the mesh frees it with
// dtFree.
bool RecastNavMesh::adopt(uint8_t* data, int size, std::string& error) {
  // Copied before init, because Detour writes links into the buffer as it adds the tile; save()
  // has to return the bytes as they were made.
  std::vector<uint8_t> copy(data, data + size);
  dtNavMesh* mesh = dtAllocNavMesh();
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  if (!mesh || !query || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
    if (mesh) dtFreeNavMesh(mesh);
    else dtFree(data);
    if (query) dtFreeNavMeshQuery(query);
    error = "Detour refused the navigation mesh";
    return false;
  }
  if (dtStatusFailed(query->init(mesh, kQueryNodes))) {
    dtFreeNavMesh(mesh);
    dtFreeNavMeshQuery(query);
    error = "Detour could not make a query for the navigation mesh";
    return false;
  }
  // From here nothing can fail, so the old mesh is given up only when the new mesh and its query
  // are both ready.
  release();
  mesh_ = mesh;
  query_ = query;
  bytes_ = std::move(copy);
  return true;
}

std::vector<uint8_t> RecastNavMesh::save() const {
  if (bytes_.empty()) return {};
  std::vector<uint8_t> out(kHeader + bytes_.size());
  uint32_t format = kFormat, size = static_cast<uint32_t>(bytes_.size());
  uint64_t hash = fnv1a(bytes_.data(), bytes_.size());
  std::memcpy(out.data(), kMagic, 4);
  std::memcpy(out.data() + 4, &format, 4);
  std::memcpy(out.data() + 8, &hash, 8);
  std::memcpy(out.data() + 16, &size, 4);
  std::memcpy(out.data() + kHeader, bytes_.data(), bytes_.size());
  return out;
}

bool RecastNavMesh::load(const std::vector<uint8_t>& in, std::string& error) {
  // The length test comes first because the other two read inside the header.
  if (in.size() < kHeader || std::memcmp(in.data(), kMagic, 4) != 0 || get<uint32_t>(in.data() + 4) != kFormat) {
    error = "not a saved navigation mesh of this version";
    return false;
  }
  uint64_t hash = get<uint64_t>(in.data() + 8);
  uint32_t size = get<uint32_t>(in.data() + 16);
  // The subtraction cannot wrap, as the length was checked above. The stated size must match
  // exactly: a file of 120 bytes has to say 100. Only then are that many bytes hashed.
  if (size == 0 || size != in.size() - kHeader || fnv1a(in.data() + kHeader, size) != hash) {
    error = "the saved navigation mesh is damaged";
    return false;
  }
  auto* data = static_cast<uint8_t*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
  if (!data) {
    error = "out of memory for the navigation mesh";
    return false;
  }
  std::memcpy(data, in.data() + kHeader, size);
  return adopt(data, static_cast<int>(size), error);
}

bool RecastNavMesh::samplePosition(vec3 position, float maxDistance, vec3& result) const {
  if (!query_ || !finite(position) || !(maxDistance >= 0)) return false;
  // Detour searches a box, whose corners lie farther off than maxDistance: with 2 m, up to about
  // 3.46 m. The distance test below cuts the result back to a sphere.
  const float extents[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(query_->findNearestPoly(&position.x, extents, filter_.get(), &ref, nearest)) || !ref)
    return false;
  vec3 r{nearest[0], nearest[1], nearest[2]};
  if ((r - position).magnitude() > maxDistance) return false;
  result = r;
  return true;
}

bool RecastNavMesh::path(vec3 from, vec3 to, std::vector<vec3>& corners) const {
  corners.clear();
  if (!query_ || !finite(from) || !finite(to)) return false;
  // Both ends snap to the nearest polygon within 2 m sideways and 4 m up or down, so the first and
  // last corners are points on the mesh and can differ from `from` and `to`.
  const float extents[3] = {2, 4, 2};
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  if (dtStatusFailed(query_->findNearestPoly(&from.x, extents, filter_.get(), &startRef, start)) || !startRef)
    return false;
  if (dtStatusFailed(query_->findNearestPoly(&to.x, extents, filter_.get(), &endRef, end)) || !endRef) return false;
  dtPolyRef polys[kMaxPathPolys];
  int npolys = 0;
  if (dtStatusFailed(query_->findPath(startRef, endRef, start, end, filter_.get(), polys, &npolys, kMaxPathPolys)) ||
      npolys == 0 || polys[npolys - 1] != endRef)
    return false;  // a partial path does not reach `to`
  float straight[kMaxPathPolys * 3];
  int nstraight = 0;
  // Pulls the polygon corridor tight, leaving the two ends and the points where the route bends.
  if (dtStatusFailed(query_->findStraightPath(start, end, polys, npolys, straight, nullptr, nullptr, &nstraight,
                                              kMaxPathPolys)) ||
      nstraight == 0)
    return false;
  corners.reserve(static_cast<size_t>(nstraight));
  for (int i = 0; i < nstraight; ++i) corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
  return true;
}

// ---- crowd ----

NavCrowd::NavCrowd(const RecastNavMesh& mesh, int maxAgents) {
  // Any failure here leaves crowd_ null. ready() reports it, and the other methods then do nothing
  // or return their empty answer.
  if (!mesh.ready() || maxAgents <= 0) return;
  crowd_ = dtAllocCrowd();
  if (crowd_ && !crowd_->init(maxAgents, 2.f, mesh.detourMesh())) {
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
  }
  if (!crowd_) return;
  // Agents use filter 0, since add() leaves their filter type at zero.
  crowd_->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
  // Starts from the slot's current values so that only the sampling changes and the weights stay.
  dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(kAvoidance);
  avoid.adaptiveDivs = kAvoidanceDivisions;
  avoid.adaptiveRings = kAvoidanceRings;
  avoid.adaptiveDepth = kAvoidanceDepth;
  crowd_->setObstacleAvoidanceParams(kAvoidance, &avoid);
}

NavCrowd::~NavCrowd() {
  if (crowd_) dtFreeCrowd(crowd_);
}

int NavCrowd::add(vec3 position, const AgentSettings& s) {
  if (!crowd_ || !finite(position)) return -1;
  dtCrowdAgentParams p{};
  p.radius = s.radius;
  p.height = s.height;
  p.maxAcceleration = s.maxAcceleration;
  p.maxSpeed = s.maxSpeed;
  // Both ranges grow with the agent: a radius of 0.4 m looks for neighbours within 4.8 m and
  // shortens its path over 12 m.
  p.collisionQueryRange = s.radius * 12;
  p.pathOptimizationRange = s.radius * 30;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = kAvoidance;
  p.separationWeight = 2;
  return crowd_->addAgent(&position.x, &p);
}

void NavCrowd::remove(int agent) {
  // getAgentCount is the number of slots, not of agents in use. A freed slot can be given out
  // again by add(), so an index must be forgotten after this call.
  if (crowd_ && agent >= 0 && agent < crowd_->getAgentCount()) crowd_->removeAgent(agent);
}

bool NavCrowd::setTarget(int agent, vec3 target) {
  if (!crowd_ || !finite(target) || agent < 0 || agent >= crowd_->getAgentCount()) return false;
  const dtNavMeshQuery* q = crowd_->getNavMeshQuery();
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(q->findNearestPoly(&target.x, crowd_->getQueryHalfExtents(), crowd_->getFilter(0), &ref,
                                        nearest)) ||
      !ref)
    return false;
  // This only files the request; the path is found during later calls to update.
  return crowd_->requestMoveTarget(agent, ref, nearest);
}

void NavCrowd::stop(int agent) {
  if (crowd_ && agent >= 0 && agent < crowd_->getAgentCount()) crowd_->resetMoveTarget(agent);
}

void NavCrowd::setMaxSpeed(int agent, float maxSpeed) {
  if (!crowd_ || agent < 0 || agent >= crowd_->getAgentCount() || !std::isfinite(maxSpeed)) return;
  const dtCrowdAgent* a = crowd_->getAgent(agent);
  if (!a || !a->active) return;
  // Detour replaces the whole parameter set, so the current one is copied and only the speed
  // changed.
  dtCrowdAgentParams p = a->params;
  p.maxSpeed = std::max(0.f, maxSpeed);
  crowd_->updateAgentParameters(agent, &p);
}

void NavCrowd::syncPosition(int agent, vec3 position) {
  if (!crowd_ || !finite(position) || agent < 0 || agent >= crowd_->getAgentCount()) return;
  dtCrowdAgent* a = crowd_->getEditableAgent(agent);
  if (!a || !a->active) return;
  // Moving the corridor needs a non-const query, and the crowd hands out only a const one.
  dtNavMeshQuery* q = const_cast<dtNavMeshQuery*>(crowd_->getNavMeshQuery());
  const dtQueryFilter* filter = crowd_->getFilter(a->params.queryFilterType);
  // A small step follows the surface; a jump (a teleport, a landing) starts the corridor again.
  bool moved = a->corridor.movePosition(&position.x, q, filter);
  const float* at = a->corridor.getPos();
  // Height is ignored, because the corridor stays on the surface while the object may be above it.
  // The limit is 1 m, compared squared: 0.6 and 0.9 m off give 1.17, which restarts the corridor.
  float dx = at[0] - position.x, dz = at[2] - position.z;
  if (!moved || dx * dx + dz * dz > 1.f) {
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(q->findNearestPoly(&position.x, crowd_->getQueryHalfExtents(), filter, &ref, nearest)) || !ref)
      return;
    // The reset leaves a corridor of one polygon and so loses the route; a target the agent had is
    // requested again.
    a->corridor.reset(ref, nearest);
    if (a->targetRef) crowd_->requestMoveTarget(agent, a->targetRef, a->targetPos);
  }
  // The next update steers from npos, which the crowd also advances by itself; this puts the
  // caller's position, as placed on the mesh, in its stead.
  dtVcopy(a->npos, a->corridor.getPos());
}

void NavCrowd::update(float dt) {
  if (crowd_ && dt > 0 && std::isfinite(dt)) crowd_->update(dt, nullptr);
}

vec3 NavCrowd::velocity(int agent) const {
  if (!crowd_ || agent < 0 || agent >= crowd_->getAgentCount()) return {};
  const dtCrowdAgent* a = crowd_->getAgent(agent);
  if (!a || !a->active) return {};
  // vel is the velocity after avoidance and the acceleration limit, not the one the agent would
  // like to have.
  return {a->vel[0], a->vel[1], a->vel[2]};
}

int NavCrowd::activeAgents() const {
  if (!crowd_) return 0;
  int n = 0;
  for (int i = 0; i < crowd_->getAgentCount(); ++i)
    if (const dtCrowdAgent* a = crowd_->getAgent(i); a && a->active) ++n;
  return n;
}

bool NavCrowd::idle(int agent, float within) const {
  if (!crowd_ || agent < 0 || agent >= crowd_->getAgentCount()) return true;
  const dtCrowdAgent* a = crowd_->getAgent(agent);
  if (!a || !a->active || a->targetState == DT_CROWDAGENT_TARGET_NONE) return true;
  // Measured in the horizontal plane to the target as snapped to the mesh: 0.3 m off on both axes
  // gives 0.18, within 0.5 m (0.25).
  float dx = a->targetPos[0] - a->npos[0], dz = a->targetPos[2] - a->npos[2];
  return dx * dx + dz * dz <= within * within;
}

}  // namespace valkor

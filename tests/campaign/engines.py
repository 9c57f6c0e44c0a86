#!/usr/bin/python3
"""The engines the campaign tests run on, stood up for real on this machine (as root): a Slurm
cluster (munge, MariaDB, slurmdbd, slurmctld on a head node, three slurmd compute nodes) and ssh
hosts, each node or host in a network namespace of its own, joined by a bridge in one more
namespace. Addresses of 10.27.0.0/24 exist only inside these namespaces; the root namespace gets
none, so nothing outside is ever contacted. Daemons enter only the network and UTS namespaces
(never `ip netns exec`, which remounts /sys and hides the cgroups).

    engines.py up STATE_FILE [--owner PID]   start everything, describe it in STATE_FILE (JSON)
    engines.py down STATE_FILE               stop every daemon started, by its process id

`up` leaves a watchdog that runs `down` when the owner process (by default the parent: ctest)
ends without calling it, so a killed test run leaves no daemons or namespaces behind.
"""

import argparse
import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SUBNET = "10.27.0"
HEAD_ADDRESS = f"{SUBNET}.1"
COMPUTE_NODES = ["n1", "n2", "n3"]
SHARED_HOSTS = ["h1", "h2", "h3"]      # sshd hosts that see this machine's files
PRIVATE_HOSTS = ["p1", "p2"]           # sshd hosts that do not see the test's data folder
REFUSING_HOST = "r1"                   # an address with nothing listening: connections refused
CPUS_PER_NODE = 2
MEMORY_PER_NODE_MB = 4000


def address_of(index):
    return f"{SUBNET}.{10 + index}"


def run(*command, check=True, **kwargs):
    result = subprocess.run(list(command), capture_output=True, text=True, **kwargs)
    if check and result.returncode != 0:
        # What the command said goes with the failure: a bare exit status tells nothing.
        raise RuntimeError(f"{' '.join(command)}: exit status {result.returncode}\n{result.stderr}{result.stdout}")
    return result


class Engines:
    """What `up` started, as kept in the state file."""

    def __init__(self, state):
        self.state = state

    @property
    def tag(self):
        return self.state["tag"]

    def netns(self, short):
        return f"{self.tag}{short}"

    def enter(self, short):
        """Command prefix running in the network namespace of node or host SHORT."""
        return ["nsenter", f"--net=/run/netns/{self.netns(short)}", "--"]

    def enter_host(self, short, hostname=None):
        """Like enter, in a UTS namespace of its own with the node's host name."""
        return self.enter(short) + ["unshare", "--uts", "--", "sh", "-c",
                                    f'hostname "$0" && exec "$@"', hostname or short]

    def env(self):
        env = dict(os.environ)
        env["SLURM_CONF"] = self.state["slurm_conf"]
        return env

    def head(self, *command, check=True, timeout=60, **kwargs):
        """A command on the head node (the cluster's login node), with the cluster's slurm.conf."""
        return run(*self.enter("head"), *command, check=check, env=self.env(), timeout=timeout, **kwargs)

    def daemon(self, name, command, short=None, hostname=None, mounts=None):
        log = open(os.path.join(self.state["dir"], "log", name + ".log"), "ab")
        prefix = []
        if short is not None:
            prefix = self.enter_host(short, hostname) if mounts is None else (
                self.enter(short) + ["unshare", "--uts", "--mount", "--propagation", "private", "--",
                                     "sh", "-c", mounts + ' && hostname "$0" && exec "$@"', hostname or short])
        process = subprocess.Popen(prefix + command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True, env=self.env())
        log.close()
        self.state["pids"][name] = process.pid
        self.save()
        return process

    def save(self):
        with open(self.state["file"] + ".new", "w") as f:
            json.dump(self.state, f, indent=1)
        os.replace(self.state["file"] + ".new", self.state["file"])

    def wait_for(self, what, check, timeout=60):
        deadline = time.monotonic() + timeout
        while not check():
            if time.monotonic() > deadline:
                raise RuntimeError(f"engines: {what} did not come up within {timeout} s; logs in {self.state['dir']}/log")
            time.sleep(0.2)

    # -- nodes killed and revived by the tests ------------------------------------------------

    def pids_in(self, short):
        result = run("ip", "netns", "pids", self.netns(short), check=False)
        return [int(p) for p in result.stdout.split()]

    def kill_node(self, short):
        """Every process in the node's namespace killed at once, as if its power went."""
        for pid in self.pids_in(short):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def set_link(self, short, up):
        run("ip", "-n", self.netns("sw"), "link", "set", "v" + short, "up" if up else "down")

    def start_slurmd(self, short):
        self.daemon("slurmd-" + short, ["slurmd", "-D", "-N", short, "-f", self.state["slurm_conf"]], short)

    def start_sshd(self, short):
        host = self.state["ssh_hosts"][short]
        mounts = None
        if not host["shared"]:
            # The data folder of the tests is hidden there: only what the campaign sends arrives.
            mounts = f"mount -t tmpfs -o size=64m vantrix-private {self.state['data_root']}"
        self.daemon("sshd-" + short, ["/usr/sbin/sshd", "-D", "-e", "-f", host["config"]], short, mounts=mounts)

    def nodes_idle(self, names):
        result = self.head("sinfo", "-h", "-N", "-o", "%N %t", check=False)
        states = dict(line.split() for line in result.stdout.splitlines() if line.strip())
        return all(states.get(n, "").rstrip("*") in ("idle", "mix", "alloc") for n in names)

    def revive_node(self, short):
        """The node's daemons started again (after kill_node) and the node back in service."""
        self.set_link(short, True)
        if short in COMPUTE_NODES:
            self.start_slurmd(short)
            self.head("scontrol", "update", f"nodename={short}", "state=resume", check=False)
            self.wait_for(f"node {short}", lambda: self.nodes_idle([short]), timeout=60)
        elif short in self.state["ssh_hosts"]:
            self.start_sshd(short)
            self.wait_for(f"sshd on {short}", lambda: self.listening(short, 22))

    def listening(self, short, port):
        probe = ("import socket,sys\ntry:\n socket.create_connection((sys.argv[1], int(sys.argv[2])), 1).close()\n"
                 "except OSError:\n sys.exit(1)\n")
        address = self.state["addresses"][short]
        return run(*self.enter("head"), sys.executable, "-c", probe, address, str(port), check=False).returncode == 0

    def ssh_login(self, short):
        """GNU parallel's sshlogin (without the job count) for host SHORT."""
        return f"ssh -F {self.state['ssh_config']} root@{self.state['addresses'][short]}"


def slurm_conf(state):
    d = state["dir"]
    nodes = "\n".join(f"NodeName={n} NodeAddr={state['addresses'][n]} CPUs={CPUS_PER_NODE} "
                      f"RealMemory={MEMORY_PER_NODE_MB} State=UNKNOWN" for n in COMPUTE_NODES)
    return f"""ClusterName={state['cluster']}
SlurmctldHost=head({HEAD_ADDRESS})
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
# cred_expire: how long a requeued job waits before it may start again (120 s by default).
AuthInfo=socket={state["munge_socket"]},cred_expire=10
CredType=cred/munge
StateSaveLocation={d}/ctld
SlurmdSpoolDir={d}/spool/%n
SlurmctldPidFile={d}/run/slurmctld.pid
SlurmdPidFile={d}/run/slurmd-%n.pid
SlurmctldLogFile={d}/log/slurmctld-daemon.log
SlurmdLogFile={d}/log/slurmd-%n-daemon.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/slurmdbd
AccountingStorageHost={HEAD_ADDRESS}
AccountingStoragePass={state['munge_socket']}
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU_Memory
MpiDefault=none
ReturnToService=2
# Short timers: a dead node is down, and its jobs requeued or failed, within seconds.
SlurmdTimeout=6
SlurmctldTimeout=10
MessageTimeout=4
TCPTimeout=2
KillWait=2
MinJobAge=30
InactiveLimit=0
Waittime=0
SchedulerParameters=sched_interval=2,bf_interval=2
{nodes}
PartitionName=batch Nodes=ALL Default=YES MaxTime=INFINITE State=UP
"""


def slurmdbd_conf(state, password):
    d = state["dir"]
    return f"""AuthType=auth/munge
AuthInfo=socket={state["munge_socket"]}
DbdHost=head
DbdAddr={HEAD_ADDRESS}
SlurmUser=root
StorageType=accounting_storage/mysql
StorageHost=127.0.0.1
StoragePort=3306
StorageUser=slurm
StoragePass={password}
StorageLoc=slurm_acct
PidFile={d}/run/slurmdbd.pid
LogFile={d}/log/slurmdbd-daemon.log
"""


def sshd_conf(state, short, host_key):
    d = state["dir"]
    return f"""ListenAddress {state['addresses'][short]}:22
HostKey {host_key}
PidFile {d}/run/sshd-{short}.pid
AuthorizedKeysFile {d}/ssh/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
MaxStartups 100:30:200
MaxSessions 100
LogLevel VERBOSE
"""


def keygen(path):
    run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "vantrix-test", "-f", path)
    with open(path + ".pub") as f:
        return " ".join(f.read().split()[:2])


def up(state_file, owner):
    tag = "vx" + secrets.token_hex(3)  # namespace and cluster names of this run only
    root = tempfile.mkdtemp(prefix=f"vantrix-engines-{tag}-")
    state = {"file": os.path.abspath(state_file), "tag": tag, "cluster": tag, "dir": os.path.join(root, "state"),
             "data_root": os.path.join(root, "data"), "pids": {}, "namespaces": [], "addresses": {}}
    for sub in ("state", "data", "state/log", "state/run", "state/ctld", "state/spool", "state/munge", "state/ssh"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    os.chmod(os.path.join(root, "state", "munge"), 0o700)
    state["munge_socket"] = os.path.join(state["dir"], "munge", "munge.socket")
    state["slurm_conf"] = os.path.join(state["dir"], "slurm.conf")
    engines = Engines(state)
    engines.save()
    start_watchdog(state_file, owner)
    try:
        network(engines)
        slurm(engines)
        ssh_hosts(engines)
    except BaseException:
        show_logs(state["dir"])
        if not os.environ.get("VANTRIX_ENGINES_KEEP"):  # kept for a look at what failed
            down(state_file)
        raise
    return engines


def show_logs(folder):
    """The end of every daemon's log on standard error: what a failed start has to say."""
    for name in sorted(os.listdir(os.path.join(folder, "log"))):
        with open(os.path.join(folder, "log", name), errors="replace") as f:
            tail = f.read()[-2000:]
        if tail.strip():
            print(f"== {name}\n{tail}", file=sys.stderr)


def start_watchdog(state_file, owner):
    # The watchdog stops only the engines it was started for: once the state file is gone or
    # describes a later start (a new test run reusing the file's name), it leaves without a word.
    with open(state_file) as f:
        tag = json.load(f)["tag"]
    watchdog = subprocess.Popen([sys.executable, os.path.abspath(__file__), "watch", os.path.abspath(state_file),
                                 "--owner", str(owner), "--tag", tag],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
    with open(state_file) as f:
        state = json.load(f)
    state["watchdog"] = watchdog.pid
    Engines(state).save()


def tag_in(state_file):
    try:
        with open(state_file) as f:
            return json.load(f).get("tag")
    except (OSError, ValueError):
        return None


def watch(state_file, owner, tag):
    while tag_in(state_file) == tag:
        try:
            os.kill(owner, 0)
        except ProcessLookupError:
            down(state_file, tag)
            return
        time.sleep(1)


def network(engines):
    state = engines.state
    names = ["head"] + COMPUTE_NODES + SHARED_HOSTS + PRIVATE_HOSTS + [REFUSING_HOST]
    state["addresses"]["head"] = HEAD_ADDRESS
    for i, short in enumerate(names[1:], start=1):
        state["addresses"][short] = address_of(i)
    sw = engines.netns("sw")
    run("ip", "netns", "add", sw)
    state["namespaces"].append(sw)
    engines.save()
    run("ip", "-n", sw, "link", "add", "br0", "type", "bridge")
    run("ip", "-n", sw, "link", "set", "br0", "up")
    for short in names:
        ns = engines.netns(short)
        run("ip", "netns", "add", ns)
        state["namespaces"].append(ns)
        engines.save()
        run("ip", "-n", sw, "link", "add", "v" + short, "type", "veth", "peer", "name", "eth0", "netns", ns)
        run("ip", "-n", sw, "link", "set", "v" + short, "master", "br0", "up")
        run("ip", "-n", ns, "addr", "add", state["addresses"][short] + "/24", "dev", "eth0")
        run("ip", "-n", ns, "link", "set", "eth0", "up")
        run("ip", "-n", ns, "link", "set", "lo", "up")
    state["ssh_hosts"] = {}


def slurm(engines):
    state, d = engines.state, engines.state["dir"]
    key = os.path.join(d, "munge", "munge.key")
    with open(key, "wb") as f:
        f.write(secrets.token_bytes(1024))
    os.chmod(key, 0o400)
    engines.daemon("munged", ["munged", "-F", "--force", f"--key-file={key}", f"--socket={state['munge_socket']}",
                              f"--pid-file={d}/run/munged.pid", f"--log-file={d}/log/munged-daemon.log",
                              f"--seed-file={d}/munge/seed"])
    engines.wait_for("munged", lambda: os.path.exists(state["munge_socket"]))

    datadir = os.path.join(d, "mysql")
    run("mariadb-install-db", "--no-defaults", f"--datadir={datadir}", "--user=root", "--skip-test-db",
        "--auth-root-authentication-method=socket")
    db_socket = os.path.join(d, "run", "mysql.sock")
    engines.daemon("mariadbd", ["mariadbd", "--no-defaults", f"--datadir={datadir}", f"--socket={db_socket}",
                                "--bind-address=127.0.0.1", "--port=3306", "--user=root", "--skip-name-resolve",
                                f"--pid-file={d}/run/mariadbd.pid", "--innodb-buffer-pool-size=64M",
                                "--innodb-log-file-size=16M"], "head")
    engines.wait_for("MariaDB", lambda: os.path.exists(db_socket), timeout=60)
    password = secrets.token_hex(16)  # this run's own, readable only by root
    sql = (f"CREATE USER 'slurm'@'127.0.0.1' IDENTIFIED BY '{password}';"
           "GRANT ALL ON slurm_acct.* TO 'slurm'@'127.0.0.1';")
    engines.wait_for("MariaDB's socket", lambda: run("mariadb", "--no-defaults", "-S", db_socket, "-e", "SELECT 1",
                                                     check=False).returncode == 0)
    run("mariadb", "--no-defaults", "-S", db_socket, "-e", sql)

    with open(state["slurm_conf"], "w") as f:
        f.write(slurm_conf(state))
    dbd_conf = os.path.join(d, "slurmdbd.conf")
    with open(os.open(dbd_conf, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        f.write(slurmdbd_conf(state, password))
    # slurmdbd reads its configuration beside slurm.conf.
    engines.daemon("slurmdbd", ["slurmdbd", "-D"], "head")
    engines.wait_for("slurmdbd", lambda: engines.head("sacctmgr", "-n", "list", "cluster", check=False).returncode == 0)
    engines.head("sacctmgr", "-i", "add", "cluster", state["cluster"])
    engines.head("sacctmgr", "-i", "add", "account", "flighttest", f"cluster={state['cluster']}")
    engines.head("sacctmgr", "-i", "add", "user", "root", "account=flighttest", f"cluster={state['cluster']}")

    engines.daemon("slurmctld", ["slurmctld", "-D", "-i", "-f", state["slurm_conf"]], "head")
    engines.wait_for("slurmctld", lambda: engines.head("scontrol", "ping", check=False).returncode == 0)
    for node in COMPUTE_NODES:
        engines.start_slurmd(node)
    engines.wait_for("the compute nodes", lambda: engines.nodes_idle(COMPUTE_NODES), timeout=90)


def ssh_hosts(engines):
    state, d = engines.state, engines.state["dir"]
    ssh = os.path.join(d, "ssh")
    user_key = keygen(os.path.join(ssh, "user_key"))
    with open(os.path.join(ssh, "authorized_keys"), "w") as f:
        f.write(user_key + "\n")
    known = []
    for short in SHARED_HOSTS + PRIVATE_HOSTS:
        host_key = os.path.join(ssh, f"host_key_{short}")
        known.append(f"{state['addresses'][short]} {keygen(host_key)}")
        config = os.path.join(ssh, f"sshd_config_{short}")
        with open(config, "w") as f:
            f.write(sshd_conf(state, short, host_key))
        state["ssh_hosts"][short] = {"config": config, "shared": short in SHARED_HOSTS}
    with open(os.path.join(ssh, "known_hosts"), "w") as f:
        f.write("\n".join(known) + "\n")
    state["ssh_config"] = os.path.join(ssh, "ssh_config")
    with open(state["ssh_config"], "w") as f:
        f.write(f"""Host *
  User root
  IdentityFile {ssh}/user_key
  IdentitiesOnly yes
  BatchMode yes
  UserKnownHostsFile {ssh}/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  ConnectTimeout 5
""")
    os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # sshd's privilege separation folder
    engines.save()
    for short in SHARED_HOSTS + PRIVATE_HOSTS:
        engines.start_sshd(short)
    for short in SHARED_HOSTS + PRIVATE_HOSTS:
        engines.wait_for(f"sshd on {short}", lambda s=short: engines.listening(s, 22))


def down(state_file, tag=None):
    """Stops every daemon of the state file by its process id, then removes the namespaces
    (with TAG: only if the file still describes that start)."""
    try:
        with open(state_file) as f:
            state = json.load(f)
    except (OSError, ValueError):
        return
    if tag is not None and state.get("tag") != tag:
        return
    engines = Engines(state)
    pids = set(state["pids"].values())
    for ns in state["namespaces"]:
        pids.update(int(p) for p in run("ip", "netns", "pids", ns, check=False).stdout.split())
    watchdog = state.get("watchdog")
    if watchdog and watchdog != os.getpid():
        pids.add(watchdog)
    pids.discard(os.getpid())
    for sig, wait in ((signal.SIGTERM, 5), (signal.SIGKILL, 2)):
        alive = []
        for pid in pids:
            try:
                os.kill(pid, sig)
                alive.append(pid)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + wait
        while alive and time.monotonic() < deadline:
            alive = [p for p in alive if os.path.exists(f"/proc/{p}") and not zombie(p)]
            time.sleep(0.1)
        pids = set(alive)
        if not pids:
            break
    for ns in state["namespaces"]:
        run("ip", "netns", "delete", ns, check=False)
    shutil.rmtree(os.path.dirname(state["dir"]), ignore_errors=True)
    try:
        os.remove(state_file)
    except OSError:
        pass
    del engines


def zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def load(state_file):
    with open(state_file) as f:
        return Engines(json.load(f))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["up", "down", "watch"])
    parser.add_argument("state_file")
    parser.add_argument("--owner", type=int, default=os.getppid(), help="process whose end stops the engines")
    parser.add_argument("--tag", help=argparse.SUPPRESS)  # watch: the start the watchdog belongs to
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("engines.py: the cluster and the hosts are started as root")
    if args.action == "up":
        if os.path.exists(args.state_file):
            down(args.state_file)  # what an earlier, interrupted run left
        started = time.monotonic()
        up(args.state_file, args.owner)
        print(f"engines up in {time.monotonic() - started:.1f} s: {args.state_file}")
    elif args.action == "watch":
        watch(args.state_file, args.owner, args.tag)
    else:
        down(args.state_file)


if __name__ == "__main__":
    main()

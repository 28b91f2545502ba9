"""A one-machine Slurm cluster for the batch tests: munged, slurmctld and slurmd on 127.0.0.1, started
from a configuration written into a temporary folder (no database, no cgroups, job completions to a
text file) and ended when the cluster is closed, even when the test process is killed outright.

    with SlurmCluster(tmp) as cluster:
        subprocess.run(["sbatch", ...], env=cluster.env)

Clients find the cluster through SLURM_CONF in cluster.env. The daemons run as the current user (root
in CI); every process started here, the jobs' own included, carries a marker in its environment by which
the reaper finds and ends it.
"""
import os
import re
import signal
import socket
import subprocess
import sys
import time
import uuid

RUN_MARK = "VORNEL_CLUSTER_RUN"

# The reaper (tests/support/reaper.py) ends every process carrying the marker once the test process is
# gone, even when it is killed: it waits for the end of its standard input, which only the test process holds.
REAPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "reaper.py")


class ClusterError(RuntimeError):
    pass


def free_ports(count):
    """Ports free on 127.0.0.1 now, all different."""
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(("127.0.0.1", 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def node_resources():
    """(CPUs, megabytes) as slurmd itself counts them, so that it accepts the node line; the memory a
    little below, as slurmd drains a node configured with more than it finds."""
    cpus, memory = os.cpu_count() or 1, 1024
    try:
        line = subprocess.run(["slurmd", "-C"], capture_output=True, text=True, timeout=20).stdout
        cpus = int(re.search(r"\bCPUs=(\d+)", line).group(1))
        memory = int(re.search(r"\bRealMemory=(\d+)", line).group(1))
    except (OSError, AttributeError, subprocess.TimeoutExpired):
        with open("/proc/meminfo") as f:
            memory = int(f.readline().split()[1]) // 1024
    return cpus, max(memory * 9 // 10, 100)


class SlurmCluster:
    def __init__(self, root, startup_timeout=60.0):
        self.root = os.path.abspath(root)
        self.startup_timeout = startup_timeout
        self.user = __import__("pwd").getpwuid(os.getuid()).pw_name
        self.marker = f"{RUN_MARK}={uuid.uuid4().hex}"
        self.processes = {}
        self.reaper = None
        self.cpus, self.memory = node_resources()
        self.conf = os.path.join(self.root, "slurm.conf")
        self.munge_socket = os.path.join(self.root, "munge", "munge.socket")
        self.env = dict(os.environ)
        self.env[RUN_MARK] = self.marker.split("=", 1)[1]
        self.env["SLURM_CONF"] = self.conf
        for name in [k for k in self.env if k.startswith("SLURM_") and k != "SLURM_CONF"]:
            del self.env[name]  # a test run inside a Slurm job must not steer this cluster

    # -- setup

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def write_munge_key(self):
        os.makedirs(self.path("munge"), mode=0o700, exist_ok=True)
        os.chmod(self.path("munge"), 0o700)
        key = self.path("munge", "munge.key")
        with open(os.open(key, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as f:
            f.write(os.urandom(1024))

    def write_conf(self):
        for folder in ("state", "spool", "log"):
            os.makedirs(self.path(folder), exist_ok=True)
        controller_port, node_port = free_ports(2)
        lines = [
            "ClusterName=vornel-test",
            "SlurmctldHost=localhost(127.0.0.1)",
            f"SlurmUser={self.user}",
            f"SlurmdUser={self.user}",
            f"SlurmctldPort={controller_port}",
            f"SlurmdPort={node_port}",
            "AuthType=auth/munge",
            "CredType=cred/munge",
            f"AuthInfo=socket={self.munge_socket}",
            f"StateSaveLocation={self.path('state')}",
            f"SlurmdSpoolDir={self.path('spool')}",
            f"SlurmctldPidFile={self.path('slurmctld.pid')}",
            f"SlurmdPidFile={self.path('slurmd.pid')}",
            f"SlurmctldLogFile={self.path('log', 'slurmctld.log')}",
            f"SlurmdLogFile={self.path('log', 'slurmd.log')}",
            "SlurmctldDebug=info",
            "SlurmdDebug=info",
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/filetxt",
            f"JobCompLoc={self.path('log', 'jobcomp.txt')}",
            "SchedulerType=sched/backfill",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "MpiDefault=none",
            "SwitchType=switch/none",
            "ReturnToService=2",
            # A finished job stays visible to squeue for a short while only.
            "MinJobAge=10",
            "SlurmdTimeout=30",
            "InactiveLimit=0",
            "KillWait=5",
            f"NodeName=localhost NodeAddr=127.0.0.1 CPUs={self.cpus} RealMemory={self.memory} State=UNKNOWN",
            "PartitionName=debug Nodes=localhost Default=YES MaxTime=INFINITE State=UP",
        ]
        with open(self.conf, "w") as f:
            f.write("\n".join(lines) + "\n")

    # -- processes

    def spawn(self, name, args):
        log = open(self.path("log", name + ".out"), "wb")
        self.processes[name] = subprocess.Popen(args, env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                                stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()

    def start_reaper(self):
        self.reaper = subprocess.Popen([sys.executable, REAPER, self.marker], stdin=subprocess.PIPE,
                                       start_new_session=True)

    def log_tail(self, name, lines=30):
        out = []
        for file in (self.path("log", name + ".out"), self.path("log", name + ".log")):
            try:
                with open(file, errors="replace") as f:
                    out += f.read().splitlines()[-lines:]
            except OSError:
                pass
        return "\n".join(out)

    def wait(self, probe, what):
        deadline = time.monotonic() + self.startup_timeout
        while time.monotonic() < deadline:
            for name, process in self.processes.items():
                if process.poll() is not None:
                    raise ClusterError(f"{name} ended ({process.returncode}) while waiting for {what}:\n"
                                       + self.log_tail(name))
            if probe():
                return
            time.sleep(0.3)
        raise ClusterError(f"waited {self.startup_timeout:.0f} s for {what}\n" +
                           "\n".join(f"--- {n}\n{self.log_tail(n)}" for n in self.processes))

    def run(self, *args, timeout=30):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=timeout)

    def node_idle(self):
        out = self.run("sinfo", "-h", "-N", "-o", "%T").stdout.split()
        return out == ["idle"]

    def start(self):
        os.makedirs(self.root, exist_ok=True)
        self.start_reaper()
        self.write_munge_key()
        self.write_conf()
        self.spawn("munged", ["munged", "--foreground", "--force", f"--socket={self.munge_socket}",
                              f"--key-file={self.path('munge', 'munge.key')}",
                              f"--pid-file={self.path('munge', 'munged.pid')}",
                              f"--log-file={self.path('log', 'munged.log')}",
                              f"--seed-file={self.path('munge', 'munged.seed')}"])
        self.wait(lambda: os.path.exists(self.munge_socket), "munged's socket")
        self.spawn("slurmctld", ["slurmctld", "-D", "-i", "-f", self.conf])
        self.spawn("slurmd", ["slurmd", "-D", "-f", self.conf, "-N", "localhost"])
        self.wait(self.node_idle, "the node to be idle in sinfo")
        return self

    def stop(self):
        for name in ("slurmd", "slurmctld", "munged"):
            process = self.processes.get(name)
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait(5)
        if self.reaper:
            self.reaper.stdin.close()  # the reaper ends whatever carries the marker still
            self.reaper.wait(20)
            self.reaper = None

    def leftovers(self):
        """Marked processes still alive (none once stop() returned)."""
        found = []
        needle = self.marker.encode()
        for name in os.listdir("/proc"):
            if not name.isdigit() or int(name) == os.getpid():
                continue
            try:
                with open(f"/proc/{name}/environ", "rb") as f:
                    if needle in f.read().split(b"\0"):
                        found.append(int(name))
            except OSError:
                pass
        return found

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *exc):
        self.stop()


if __name__ == "__main__":
    # A manual check: starts the cluster, shows sinfo, runs one job, stops.
    import tempfile
    with tempfile.TemporaryDirectory(prefix="vornel-slurm-") as tmp:
        with SlurmCluster(tmp) as c:
            print(c.run("sinfo").stdout)
            print(c.run("sbatch", "--wrap", "hostname", "-o", os.path.join(tmp, "o.txt")).stdout)
            time.sleep(3)
            print(c.run("squeue").stdout)
            print(open(os.path.join(tmp, "o.txt")).read() if os.path.exists(os.path.join(tmp, "o.txt")) else "no output")

# Accounts of the test domain, written straight into the controller's database while no server
# runs (python3 accounts.py SMB_CONF template|password PASSWORD_FILE).
#   template  the users and computer accounts of a freshly provisioned domain;
#   password  gives every test user the run's throw-away password.
import sys

from samba.auth import system_session
from samba.param import LoadParm
from samba.samdb import SamDB

USERS = ["calimortest", "calimor-alice", "calimor-bob"]
ADMINS = ["calimortest"]
# name, description, operatingSystem, operatingSystemVersion, pre-Windows 2000 account
COMPUTERS = [
    ("CALSRV01", "File server", "Windows Server 2003", "5.2 (3790)", False),
    ("CALWS01", "Accounting", "Windows XP Professional", "5.1 (2600)", False),
    ("CALWS02", None, None, None, True),
]


def open_db(conf):
    lp = LoadParm()
    lp.load(conf)
    return SamDB(url=lp.private_path("sam.ldb"), session_info=system_session(), lp=lp), lp


def template(db, password):
    for user in USERS:
        db.newuser(user, password)
    db.add_remove_group_members("Domain Admins", ADMINS, add_members_operation=True)
    base = db.domain_dn()
    # The directory service names of the controller, as a Windows controller registers them
    # (LDAP binds with Kerberos ask for them).
    dns_domain = db.domain_dns_name()
    for dc in db.search(base, expression="(userAccountControl:1.2.840.113556.1.4.803:=8192)",
                        attrs=["cn", "dNSHostName"]):
        host, name = str(dc["dNSHostName"][0]), str(dc["cn"][0])
        spns = ["ldap/%s" % name, "ldap/%s" % host, "ldap/%s/%s" % (host, dns_domain),
                "ldap/%s/%s" % (host, db.domain_netbios_name())]
        db.modify_ldif("dn: %s\nchangetype: modify\nadd: servicePrincipalName\n%s" % (
            "CN=%s,OU=Domain Controllers,%s" % (name, base), "".join("servicePrincipalName: %s\n" % spn for spn in spns)))
    for name, description, system, version, oldjoin in COMPUTERS:
        db.newcomputer(name, description=description, prepare_oldjoin=oldjoin)
        if system:
            db.modify_ldif(
                "dn: CN=%s,CN=Computers,%s\nchangetype: modify\n"
                "replace: operatingSystem\noperatingSystem: %s\n-\n"
                "replace: operatingSystemVersion\noperatingSystemVersion: %s\n" % (name, base, system, version))


def main():
    conf, what, password_file = sys.argv[1:4]
    with open(password_file) as f:
        password = f.readline().strip()
    db, _ = open_db(conf)
    if what == "template":
        template(db, password)
    elif what == "password":
        for user in USERS:
            db.setpassword("(sAMAccountName=%s)" % user, password, force_change_at_next_login=False)
    else:
        sys.exit("unknown step " + what)


main()
